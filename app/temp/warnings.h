// temp/warnemp, temp/warnopcd, temp/warneqp, temp/warnmat, temp/warndept,
// temp/warnvend, temp/warndate, temp/warnpayt: a value typed into a field was not
// found in its file (or a date lies outside the pay period).
//
// Each routine takes no arguments and changes no table, variable or record: it makes
// "urgent.wav" of the current folder (found in any case of its name) the bell's
// sound, rings the bell once, shows its text in an OK box titled kWarningTitle and,
// once the box is closed, gives the bell back its system sound. Without urgent.wav
// the bell rings with the system sound; the box is shown either way.
#pragma once

#include <string_view>

#include "app/libs/program.h"

namespace temp {

inline constexpr std::string_view kWarningTitle = "W A R N I N G";

struct WarningRoutine {
  std::string_view name;  // "temp/warnemp"
  std::string_view text;
};

inline constexpr WarningRoutine kWarningRoutines[] = {
    {"temp/warnemp", "Employee Not Found in Employee File"},
    {"temp/warnopcd", "Work Code Not Found in Work Code Table File"},
    {"temp/warneqp", "Equipment Not Found in Cost Table or Vehicle Master File"},
    {"temp/warnmat", "Material Not Found in Cost Table or QMR Master File"},
    {"temp/warndept", "Department Not Found in Department File"},
    {"temp/warnvend", "Vendor Not Found in Vendor File"},
    {"temp/warndate", "Date is not within pay period"},
    {"temp/warnpayt", "Pay Type Not Found in Pay Types File"},
};

// The warning step itself: the sound, then `text` in the box, waiting for it.
void warn(libs::Program& program, std::string_view text);


}  // namespace temp
