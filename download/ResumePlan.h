#pragma once
// The resume decision of a job's preparation: from what is on disk, what the resume record says,
// the check mode and the part size, which files to delete, which lines to trace and how the job
// goes on. Nothing here touches a file; the job carries the plan out.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "download/FileCachedInfo.h"
#include "engine/core/Export.h"

namespace VornSys::Download::Detail {

// What preparation has learnt so far. The costly facts (a CRC over a whole file) and those whose
// reading logs (the record) are learnt only when the decision asks for them, in the order it does.
struct ResumeFacts {
    bool hashMode = false;
    std::string url;
    std::string crc;
    std::int64_t size = 0;
    std::int64_t partSize = 0;

    bool targetExists = false;
    std::optional<std::int64_t> targetLength;  // size mode
    std::optional<std::string> targetCrc;      // hash mode

    std::optional<bool> recordExists;
    std::optional<FileCachedInfo> record;  // the record as read; empty when it could not be read
    std::int64_t tmpLength = -1;           // read with the record; -1 when the temporary is missing
    std::optional<std::string> tmpCrc;     // hash mode, for a record that says finished
};

// The fact the decision needs next, or Nothing once the plan is whole.
enum class ResumeNeed { Nothing, TargetLength, TargetCrc, Record, TmpCrc };

struct ResumeStep {
    enum class Kind { DeleteTmp, DeleteRecord, MoveToTarget, Succeed, RunCompleted, Trace };
    enum class Path { Target, Tmp, Record };
    Kind kind;
    const char* text = nullptr;  // Trace: the line's text, which the path follows
    Path path = Path::Target;
};

struct ResumePlan {
    // How the job goes on after the steps: it has ended (a Succeed step is among them), it resumes
    // from the record it found, or it makes a fresh record and temporary file.
    enum class End { Ended, Resume, Fresh };
    ResumeNeed need = ResumeNeed::Nothing;
    std::vector<ResumeStep> steps;  // in the order they are carried out
    End end = End::Fresh;
};

VORN_SYS_API ResumePlan PlanResume(const ResumeFacts& facts);

}  // namespace VornSys::Download::Detail
