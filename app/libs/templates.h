// The update folder NEWTALVO: what a release ships for the system update
// (temp/updhvlj) and for System Variables' sound and option-marker files.
//
// The folder holds, under these names:
//   RUNUPD          the marker; its presence alone makes the folder a valid update
//   <TABLE>.DBF     one template per table of app::schema::all_tables(), upper case
//                   ("RAW.DBF", its memo file "RAW.FPT" beside it), in the older
//                   format with the records the structure ships
//   FXPCOPY.EXE     the option-marker template: a few bytes that are only ever copied
//   HVLJG1O.MEM     the automated-ordering grid's layout: JOGRID1O1..18 (display
//                   position of column n, n in designed order) and JOGRID1W1..18
//                   (width of column n in pixels)
//   HVLJPART.MEM    the manufacturer-parts grid's layout: jgrid1O1..6, jgrid1W1..6
//   beep.wav, whoops.wav, silence.wav   short PCM sound files (8 kHz, 16-bit mono)
//
// Every name is looked up ignoring case, since a folder copied from another system
// may spell them otherwise.
#pragma once

#include <string>
#include <string_view>

#include "app/libs/grid_memory.h"
#include "app/libs/schema.h"
#include "platform/core/env.h"
#include "platform/core/status.h"

namespace app::templates {

inline constexpr const char* kFolderName = "NEWTALVO";
inline constexpr const char* kMarker = "RUNUPD";
inline constexpr const char* kOptionMarker = "FXPCOPY.EXE";
inline constexpr const char* kOrderGridFile = "HVLJG1O.MEM";
inline constexpr const char* kPartsGridFile = "HVLJPART.MEM";
inline constexpr const char* kSoundFiles[] = {"beep.wav", "whoops.wav", "silence.wav"};

// The variable whose presence shows that a grid file is complete: the order of the
// grid's last column.
inline constexpr const char* kOrderGridLastVar = "JOGRID1O18";
inline constexpr const char* kPartsGridLastVar = "jgrid1O6";

// The manufacturer-parts grid of the inventory master form: its layout file and the
// designed widths of its columns Manufacturer Part #, Vendor #, Vendor Name, Cost,
// Date, Comments.
inline const libs::GridMemory kPartsGrid = {kPartsGridFile, "jgrid1O", "jgrid1W"};
inline constexpr int kPartsGridWidths[6] = {200, 70, 220, 80, 80, 260};

// The template's file name in the update folder: the stem upper case + ".DBF".
std::string template_file_name(const schema::TableDef& def);
// The live table's file name when the update creates it: "Dfilter.dbf" for the saved
// filters, the stem + ".dbf" for every other table.
std::string live_file_name(const schema::TableDef& def);

// The saved-variable files' contents, as written into the update folder.
std::string order_grid_file();
std::string parts_grid_file();
// The sound files' bytes: a 0.2 s 880 Hz beep; a falling two-tone "whoops"
// (660 Hz then 440 Hz, 0.15 s each); 0.1 s of silence. Valid RIFF/WAVE PCM files.
std::string beep_wav();
std::string whoops_wav();
std::string silence_wav();

// Writes the whole update folder at `folder` (made when missing, with its parents).
// Existing files of the same names are replaced; other files are left alone. The
// marker is written last, so a folder whose writing failed half-way is not a valid
// update. kInUse when a template table of that name is open anywhere; the Env's
// status for a failed write, naming the file.
core::Status write_update_folder(core::Env& env, const std::string& folder);

}  // namespace app::templates
