// The wizard window's controls, in pixels at 96 pixels per inch, each described once.
// Controls inside Panel2 are placed relative to the panel. Tab order -1: takes no focus.
#pragma once

#include "Languages.h"
#include "toolkit/Form.h"

// Where a control is created: on the window or inside the page area, Panel2.
enum class TParent { Window, Panel2 };

// One control of the window, described once: its parent, place, tab order and caption.
struct TControlRow {
    TParent parent = TParent::Window;
    TBounds bounds;
    int tabOrder = -1;
    // The caption of a label, button or check box until the wizard sets its own.
    const char16_t* caption = u"";
};

namespace Layout {

constexpr int ClientWidth = 534;
constexpr int ClientHeight = 370;

// On the window, in the order they are created.
constexpr TControlRow Image1{.bounds = {0, 0, 165, 315}};
constexpr TControlRow Label_Name1{.bounds = {72, 225, 88, 21}, .caption = u"APP Name"};
constexpr TControlRow Label_Name2{.bounds = {57, 250, 103, 21}, .caption = u"App License"};
constexpr TControlRow Label_Name3{.bounds = {57, 275, 103, 21}, .caption = u"APP Version"};
constexpr TControlRow Label_URL{.bounds = {0, 301, 165, 13}, .caption = u"www.example.com"};
constexpr TControlRow Panel2{.bounds = {166, 0, 367, 315}, .tabOrder = 3};

// Inside Panel2, in the order they are created.
constexpr TControlRow Label_Title{
    .parent = TParent::Panel2, .bounds = {17, 16, 27, 16}, .caption = u"Title"};
constexpr TControlRow Label_Text1{
    .parent = TParent::Panel2, .bounds = {17, 59, 28, 13}, .caption = u"Text1"};
constexpr TControlRow Label_Text2{
    .parent = TParent::Panel2, .bounds = {17, 137, 28, 13}, .caption = u"Text2"};
constexpr TControlRow Log{.parent = TParent::Panel2, .bounds = {17, 168, 340, 136}, .tabOrder = 4};
constexpr TControlRow CLB{.parent = TParent::Panel2, .bounds = {17, 156, 340, 117}, .tabOrder = 1};
constexpr TControlRow CheckBox_RunMT4{.parent = TParent::Panel2,
                                      .bounds = {17, 196, 97, 17},
                                      .tabOrder = 2,
                                      .caption = u"Run Metatrader"};
constexpr TControlRow Button_MT4_Search_Cancel{
    .parent = TParent::Panel2, .bounds = {312, 156, 45, 18}, .tabOrder = 3, .caption = u"Cancel"};
constexpr TControlRow ProgressBar1{
    .parent = TParent::Panel2, .bounds = {17, 156, 292, 17}, .tabOrder = 0};
// Page 1's choice, below its text, when the product is found.
constexpr TControlRow RadioButton_Install{
    .parent = TParent::Panel2, .bounds = {17, 236, 340, 17}, .tabOrder = 5};
constexpr TControlRow RadioButton_Remove{
    .parent = TParent::Panel2, .bounds = {17, 258, 340, 17}, .tabOrder = 6};

// On the window again, after the page area.
constexpr TControlRow Panel1{.bounds = {0, 315, 534, 2}, .tabOrder = 0};
constexpr TControlRow Button_Cancel{
    .bounds = {434, 331, 92, 25}, .tabOrder = 1, .caption = u"&Cancel"};
constexpr TControlRow Button_Next{.bounds = {336, 331, 92, 25}, .tabOrder = 2, .caption = u"&Next"};
constexpr TControlRow Button_Browse{
    .bounds = {434, 279, 92, 25}, .tabOrder = 4, .caption = u"&Browse..."};
constexpr TControlRow Button_SelectAll{
    .bounds = {183, 279, 58, 25}, .tabOrder = 5, .caption = u"Select All"};

constexpr int CLBItemHeight = 13;

// Fonts: the window's, the banner labels', the page title's; in Tahoma, or in the face of a
// language whose letters Tahoma lacks, with Tahoma's line height (WizardFontHeight).
inline TFontSpec WindowFont() {
    return {WizardFontFace(), WizardFontHeight(-11), false, clWindowText};
}
inline TFontSpec BannerFont() {
    return {WizardFontFace(), WizardFontHeight(-17), WizardFontBold(), clGray};
}
// The product's web address is written in Latin letters in every language: always Tahoma.
inline TFontSpec URLFont() {
    return {u"Tahoma", -11, false, clSilver};
}
inline TFontSpec TitleFont() {
    return {WizardFontFace(), WizardFontHeight(-13), WizardFontBold(), clWindowText};
}

} // namespace Layout
