#pragma once
// The land appreciation tax return (SB014) of a taxpayer that is no
// real-estate developer: a sheet of 73 lines for up to three projects side by
// side with its remark, a schedule identifying each project, and a header of
// its own. Line and schedule records are keyed by the row a line stands in
// (line + 1), as the stored files have always been.
#include "returns/return_definition.h"

namespace quill {

namespace land_appreciation {
enum Column { kGroup, kItem, kName, kName2, kLine, kProject1, kProject2, kProject3, kColumns };
inline constexpr int kLines = 73;
inline constexpr int kRemarkRow = kLines;  // the sheet row after line 73
enum ScheduleColumn { kLabel, kScheduleProject1, kScheduleProject2, kScheduleProject3, kScheduleColumns };
inline constexpr int kScheduleLines = 7;
}  // namespace land_appreciation

const OwnHeader& landAppreciationHeader();
const GridDefinition& landAppreciationSheet();
const GridDefinition& landAppreciationSchedule();
const ReturnDefinition& landAppreciationDefinition();
// The read-only instructions of the third tab.
const std::string& landAppreciationInstructions();

}  // namespace quill
