// RocketXml: the Rocket editor's document (.rocket, XML), written from and read into
// RocketTracks, so that a demo's tracks open in the editor and an existing project's tracks come
// into TIRV (tirv-sync):
//
//     <?xml version="1.0" encoding="utf-8"?>
//     <sync rows="208">
//       <tracks>
//         <track name="fade">
//           <key row="0" value="0" interpolation="2"/>      0 step, 1 linear, 2 smooth, 3 ramp
//         </track>
//       </tracks>
//       <bookmarks/>
//     </sync>
//
// The reader takes what the editor writes and nothing more: elements with attributes, the XML
// declaration, comments, the five named and the numeric character references. Other elements
// (bookmarks) and other attributes (an editor's folding, colours) are skipped. A DOCTYPE or
// CDATA, a file over 64 MiB, nesting deeper than 32, a name over 255 bytes, two tracks of one
// name, two keys on one row, a row or interpolation out of range or a value that is not a finite
// float are refused with the line and the reason. Values are written so that they read back bit
// for bit. Stateless; any thread.
#pragma once

#include "RocketTracks.h"

#include <cstdint>
#include <string>

class RocketXml {
public:
    static constexpr size_t largestDocument = 64u << 20;
    static constexpr size_t longestName = 255;

    static std::string write(const RocketTracks& tracks, uint32_t rows);
    // On success fills tracks (in the document's order) and rows (0 when the document states
    // none); otherwise leaves them alone and gives "line N: reason".
    static bool read(const std::string& text, RocketTracks& tracks, uint32_t& rows,
                     std::string& error);
};
