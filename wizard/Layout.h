// Places and sizes of the wizard window's controls, in pixels at 96 pixels per inch.
// Controls inside Panel2 are relative to the panel. TabOrder -1: takes no focus.
#pragma once

#include "toolkit/Form.h"

struct TPlace {
    TBounds bounds;
    int tabOrder;
};

namespace Layout {

constexpr int ClientWidth = 534;
constexpr int ClientHeight = 370;

// On the window, in the order they are created.
constexpr TPlace Image1{{0, 0, 165, 315}, -1};
constexpr TPlace Label_Name1{{72, 225, 88, 21}, -1};
constexpr TPlace Label_Name2{{57, 250, 103, 21}, -1};
constexpr TPlace Label_Name3{{57, 275, 103, 21}, -1};
constexpr TPlace Label_URL{{0, 301, 165, 13}, -1};
constexpr TPlace Panel2{{166, 0, 367, 315}, 3};
constexpr TPlace Panel1{{0, 315, 534, 2}, 0};
constexpr TPlace Button_Cancel{{434, 331, 92, 25}, 1};
constexpr TPlace Button_Next{{336, 331, 92, 25}, 2};
constexpr TPlace Button_Browse{{434, 279, 92, 25}, 4};
constexpr TPlace Button_SelectAll{{183, 279, 58, 25}, 5};

// Inside Panel2, in the order they are created.
constexpr TPlace Label_Title{{17, 16, 27, 16}, -1};
constexpr TPlace Label_Text1{{17, 59, 28, 13}, -1};
constexpr TPlace Label_Text2{{17, 137, 28, 13}, -1};
constexpr TPlace Log{{17, 168, 340, 136}, 4};
constexpr TPlace CLB{{17, 156, 340, 117}, 1};
constexpr TPlace CheckBox_RunMT4{{17, 196, 97, 17}, 2};
constexpr TPlace Button_MT4_Search_Cancel{{312, 156, 45, 18}, 3};
constexpr TPlace ProgressBar1{{17, 156, 292, 17}, 0};

constexpr int CLBItemHeight = 13;

// Fonts: the window's, the banner labels', the page title's.
inline TFontSpec WindowFont() {
    return {u"Tahoma", -11, false, clWindowText};
}
inline TFontSpec BannerFont() {
    return {u"Tahoma", -17, true, clGray};
}
inline TFontSpec URLFont() {
    return {u"Tahoma", -11, false, clSilver};
}
inline TFontSpec TitleFont() {
    return {u"Tahoma", -13, true, clWindowText};
}

} // namespace Layout
