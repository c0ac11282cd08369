// A user who answers the toolkit's message dialog from the keyboard and notes what it showed, for
// tests of the roads that ask through it.
#pragma once

#include "os/TestInput.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <string>

namespace gorvik::test {

// What the dialog showed: its class, caption, message and buttons by name ("Yes No").
struct TShownDialog {
    std::string ClassName;
    std::string Caption;
    std::string Message;
    std::string Buttons;
};

// When the next modal loop waits, notes the active form in `shown` and presses the key.
inline void AnswerNextDialog(os::TTestInput& user, TShownDialog& shown, int key) {
    user.WhenIdle([&user, &shown, key] {
        if (vcl::TCustomForm* form = vcl::Screen().GetActiveCustomForm()) {
            shown.ClassName = form->ClassName();
            shown.Caption = form->GetCaption();
            if (auto* message = dynamic_cast<vcl::TLabel*>(form->FindComponent("Message")))
                shown.Message = message->GetCaption();
            for (const char* button : {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll",
                                       "YesToAll", "Help"})
                if (form->FindComponent(button))
                    shown.Buttons += (shown.Buttons.empty() ? "" : " ") + std::string(button);
        }
        user.QueueKey(key);
    });
}

} // namespace gorvik::test
