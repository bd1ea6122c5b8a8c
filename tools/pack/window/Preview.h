// --preview: pictures of the five pages of the branded installer, drawn by the wizard's own
// window. The package is packed into a temporary installer whose resources the wizard
// window then reads (branding, banner, icon, manifest, payloads), as the installer will.
#pragma once

#include "Packer.h"

#include "base/Text.h"

#include <cstdint>
#include <functional>
#include <vector>

// The pixels of the wizard window as it stood on the display, frame and caption included.
struct TPagePicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgr; // rows from the top, 3 bytes a pixel, no padding
    // The folders of the wizard's destination list when the picture was taken, in list
    // order: which of the example terminals the package is offered to.
    std::vector<Text> listed;
};

// Receives each page's picture as it is taken.
using TPageSink = std::function<void(int page, const TPagePicture& picture)>;

// Where the wizard window of the preview stands on the screen: with a placement it is
// shown there without being activated and takes no input (the window of the pack tool
// keeps the keyboard); without one it is shown and activated as the installer would be.
struct TPreviewPlacement {
    int left = 0;
    int top = 0;
};

// The pages 0 to lastPage of the branded installer, as --preview draws them (below), each
// handed to onPage instead of written. Returns as RunPack does: 1 when the checks stop the
// run, their findings printed through output.Err. A message box the wizard would show is
// raised as an Exception.
int PreviewPages(const TPackOptions& options, int lastPage, const TPageSink& onPage,
                 const TToolOutput& output, const TPreviewPlacement* placement = nullptr);

// Packs the package of the options into a temporary installer, opens the wizard window in
// this process with that installer's resources and drives it through its pages with its
// own handlers: page 0 as the search begins, the search over a temporary Program Files
// folder with two example MT4 terminals (one of each folder layout, one paired with a data
// folder) and, when the package has LIST5, an MT5 terminal paired with its data folder (the
// wizard lists those the package has files for), a browsed folder added on page 2, a real
// installation into those folders on page 3 and the summary of page 4. Writes page0.png ...
// page4.png, each of the window's size, into options.preview, and removes the temporary folder.
// Returns as RunPack does: 1 when the checks stop the run. A message box the wizard would show is
// raised as an Exception. The window needs a display; under Wine an X display.
int RunPreview(const TPackOptions& options, const TToolOutput& output);
