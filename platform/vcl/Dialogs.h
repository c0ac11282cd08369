// Dialogs of the toolkit: the message dialog built as a form (icon, text and buttons), the input
// box, and the common file dialogs.
#pragma once

#include "vcl/Forms.h"

#include <string>

namespace vcl {

enum class TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint8_t { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
inline const TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// The toolkit's message dialog: a form of this class, centred on the screen, with the caption of
// its kind ("Warning", "Error", "Information", "Confirmation", or the application's title), the
// kind's icon, the word-wrapped message and one button per requested button.
class TMessageForm : public TForm {
public:
    explicit TMessageForm(TComponent* owner);

protected:
    void KeyDown(os::WORD& key, TShiftState shift) override;
};

// Builds the dialog (owned by the application) without showing it.
TMessageForm* CreateMessageDialog(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons);
// Shows the dialog modally and frees it; the modal result of the button that closed it.
int MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
// Asks for a text; true with the edited value on OK, false (value unchanged) on Cancel.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
// The text entered, or `defaultValue` when cancelled.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue);

} // namespace vcl
