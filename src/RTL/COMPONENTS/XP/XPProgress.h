// The self-drawn progress bar: classic sunken blocks, the library's own pictures or the system's
// visual style, by theme mode.
#pragma once

#include "RTL/COMPONENTS/XP/XPControls.h"

#include <cstdint>

namespace gorvik {

enum class TProgressBarOrientation : uint8_t { pbHorizontal, pbVertical };

class TXPProgressBar : public TXPCustomControl {
public:
    explicit TXPProgressBar(vcl::TComponent* owner);
    ~TXPProgressBar() override;

    int32_t GetMin() const { return FMin; }
    void SetMin(int32_t value);
    int32_t GetMax() const { return FMax; }
    void SetMax(int32_t value);
    int32_t GetPosition() const { return FPosition; }
    void SetPosition(int32_t value);
    // Kept with the form; the bar itself does not use it.
    int32_t GetStep() const { return FStep; }
    void SetStep(int32_t value) { FStep = value; }
    TProgressBarOrientation GetOrientation() const { return FOrientation; }
    // Swaps width and height, except while loading or when aligned.
    void SetOrientation(TProgressBarOrientation value);
    bool GetSmooth() const { return FSmooth; }
    void SetSmooth(bool value);

    // How the bar lays out its blocks in the current theme mode.
    struct TGeometry {
        vcl::TRect Inner;   // the client rectangle less the insets
        int Length = 0;     // of the inner rectangle along the bar
        int BlockWidth = 0; // of one block, at least one pixel each way
        int BlockHeight = 0;
        int BlockLength = 0; // along the bar
        int Gap = 0;
        int BlockCount = 0;
    };
    TGeometry GetGeometry();

    void GetPublishedProperties(vcl::TPropertyList& list) const override;

protected:
    void Paint() override;

private:
    void ClampPosition();
    // The filled length of a smooth bar.
    int FilledLength(int length) const;
    void PaintClassic(const TGeometry& g);
    void PaintXPLook(const TGeometry& g);
    void PaintThemed(const TGeometry& g);

    int32_t FMin = 0;
    int32_t FMax = 100;
    int32_t FPosition = 0;
    int32_t FStep = 0;
    TProgressBarOrientation FOrientation = TProgressBarOrientation::pbHorizontal;
    bool FSmooth = false;
};

} // namespace gorvik
