// The package inside the executable: the manifest resource "list" (MT4), the optional
// manifest "list5" (MT5) and one raw-data resource (RT_RCDATA) per file to install.
#pragma once

#include "Manifest.h"
#include "PackageState.h"
#include "base/TextList.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <windows.h>

// A read-only view of a resource's bytes where the module maps them: nothing is copied.
// Valid while the module stays loaded (for the wizard's own executable: always); there is
// nothing to release.
struct TPayloadView {
    const uint8_t* data = nullptr;
    size_t size = 0;

    std::span<const uint8_t> Bytes() const { return {data, size}; }
};

// Finds the raw-data resource of that name in the module (nullptr: this executable), in
// any letter case: resource names are stored in upper case and the loader upper-cases the
// name asked for. A missing resource raises "Resource <name> not found" with the name as
// written; an empty name gives "Resource  not found".
//
// Names are names: a name beginning with "#" ("#5") is reported missing, since the
// resource loader would read it as the number of a numbered resource, which no manifest
// line can mean. A name of digits ("123") is looked up as that text, so it does not find a
// resource stored under the number 123 (a resource script writes unquoted numbers as
// numbers; a packer quotes or prefixes such names).
//
// A resource of 0 bytes opens as an empty view and installs as an empty file. Some
// resource writers drop 0-byte resources entirely; the name is then missing.
TPayloadView OpenPayloadResource(const Text& name, HMODULE module = nullptr);

// The manifest: the resource "list" decoded (byte-order mark or ANSI code page) and split
// into lines. Raises "Resource list not found" when the module has none.
TextList LoadManifest(HMODULE module = nullptr);

// The manifest of that platform: "list" or "list5" (ManifestResourceName), read exactly as
// LoadManifest reads "list". Raises "Resource list5 not found" for a missing MT5 manifest.
TextList LoadManifest(TPlatform platform, HMODULE module = nullptr);

// Which manifests the module's package holds (PackageKindFor).
TPackageKind PackageKindOf(HMODULE module = nullptr);

// The raw-data resource that holds the record of earlier releases (FormatReleaseRecord),
// written by orvane-pack --previous.
inline const Text kEarlierReleasesResource = u"PREVIOUS";

// The earlier releases the module's package knows; none when it has no such resource.
TEarlierReleases LoadEarlierReleases(HMODULE module = nullptr);
