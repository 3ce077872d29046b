#pragma once
// Kinds, button bits and results of the program's message dialog
// (ShowMessageBox, TFormShowMessage).

#include <QtGlobal>

// Message kinds; any other value shows no icon.
enum MessageKind : quint8 { mkWarning = 0, mkError = 1, mkInformation = 2, mkQuestion = 3 };

// Button bits, in the order the buttons are laid out from left to right
// (note that 0x200 comes before 0x100).
constexpr quint16 mbYes = 0x1;
constexpr quint16 mbNo = 0x2;
constexpr quint16 mbOK = 0x4;
constexpr quint16 mbCancel = 0x8;
constexpr quint16 mbAbort = 0x10;
constexpr quint16 mbRetry = 0x20;
constexpr quint16 mbIgnore = 0x40;
constexpr quint16 mbAll = 0x80;
constexpr quint16 mbNoToAll = 0x100;
constexpr quint16 mbYesToAll = 0x200;

// Results of the buttons (2 also when the window is closed otherwise).
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrAll = 8;
constexpr int mrNoToAll = 9;
constexpr int mrYesToAll = 10;
