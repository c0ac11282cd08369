// Names of the form toolkit's classes, for headers that only pass them around.
#pragma once

namespace vcl {

// Declarations only: a header that includes this can hold pointers or references to these types
// and pass them on, but code that creates one, copies one or calls its members must include the
// header that defines it.
class TPersistent;
class TComponent;
class TReader;
struct TPropInfo;

class TFont;
class TPen;
class TBrush;
class TCanvas;
class TGraphic;
class TBitmap;
class TIcon;
class TMetafile;
class TPicture;
class TSharedImage;
class TCustomImageList;
class TImageList;
class TDragImageList;

// The control, form and action classes below are declared the same way, so headers can name them
// without pulling in the window code.
class TTimer;
class TControl;
class TWinControl;
class TGraphicControl;
class TCustomControl;
class TControlCanvas;
class TDragObject;
class TCustomForm;
class TForm;
class TCustomFrame;
class TFrame;
class TScreen;
class TApplication;
class THintWindow;
class TScrollBox;
class TMenuItem;
class TMenu;
class TPopupMenu;
class TCustomPanel;
class TPanel;
class TImage;
class TCustomLabel;
class TLabel;
class TSpeedButton;
class TBasicAction;
class TCustomAction;
class TCustomActionList;
class TActionList;
class TClipboard;

} // namespace vcl
