// The messages the dispatchers show when an optional table is missing from the data
// folder, for the texts that several rule tables share; a text one table alone uses
// stands in its row.
#pragma once

namespace temp::popmsgs {

inline constexpr const char* kExpenditure = "Expenditure Master File not found";
inline constexpr const char* kInventoryTable = "Inventory Table File not found";
inline constexpr const char* kSignTable = "Sign Table File not found";
inline constexpr const char* kCulvert = "Culvert/Bridge File not found";
inline constexpr const char* kSigns = "Sign File not found";
inline constexpr const char* kGuardrail = "Guardrail File not found";
inline constexpr const char* kEmployees = "Employee Rates File not found";
inline constexpr const char* kWorkOrders = "Pavement Management Work Order File not found";
inline constexpr const char* kLocations = "Inventory Locations File not found";
inline constexpr const char* kResponseLog = "Response Log File not found";

}  // namespace temp::popmsgs
