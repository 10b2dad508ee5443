#include "download/ResumePlan.h"

#include <utility>

#include "download/DownloadUtil.h"

namespace VornSys::Download::Detail {
namespace {

// The trace lines of preparation; each is followed by the path it names.
constexpr const char* kTargetHashPassed = "文件已存在，Hash验证通过： ";
constexpr const char* kTargetSizePassed = "文件已存在，Size验证通过： ";
constexpr const char* kRecordUnreadable = "CachedInfo 解析失败，删除： ";
constexpr const char* kRecordHashFailed = "CachedInfo Hash验证失败，删除： ";
constexpr const char* kTmpMissing = "tmpFilePath文件不存在，删除： ";
constexpr const char* kFinishedRenamed = "文件已下载完成，Hash验证通过，进行改名： ";
constexpr const char* kFinishedFailed = "文件已下载完成，Hash验证未通过，删除： ";
constexpr const char* kResume = "断点续传： ";

using Kind = ResumeStep::Kind;
using Path = ResumeStep::Path;

ResumeStep Do(Kind kind) { return ResumeStep{kind, nullptr, Path::Target}; }
ResumeStep Trace(const char* text, Path path) { return ResumeStep{Kind::Trace, text, path}; }

ResumePlan Need(ResumeNeed need) {
    ResumePlan plan;
    plan.need = need;
    return plan;
}

ResumePlan Plan(ResumePlan::End end, std::vector<ResumeStep> steps) {
    ResumePlan plan;
    plan.end = end;
    plan.steps = std::move(steps);
    return plan;
}

// Both files go and the file is fetched afresh.
ResumePlan Discard(std::vector<ResumeStep> after = {}) {
    std::vector<ResumeStep> steps{Do(Kind::DeleteTmp), Do(Kind::DeleteRecord)};
    steps.insert(steps.end(), after.begin(), after.end());
    return Plan(ResumePlan::End::Fresh, std::move(steps));
}

}  // namespace

ResumePlan PlanResume(const ResumeFacts& f) {
    // The target is already there: an older temporary and record are of no use.
    if (f.targetExists) {
        bool passes;
        if (f.hashMode) {
            if (!f.targetCrc) return Need(ResumeNeed::TargetCrc);
            passes = EqualsIgnoreCase(*f.targetCrc, f.crc);
        } else {
            if (!f.targetLength) return Need(ResumeNeed::TargetLength);
            passes = *f.targetLength == f.size;
        }
        if (passes) {
            std::vector<ResumeStep> steps{Do(Kind::DeleteTmp), Do(Kind::DeleteRecord), Do(Kind::Succeed)};
            if (f.hashMode) {
                steps.push_back(Do(Kind::RunCompleted));
                steps.push_back(Trace(kTargetHashPassed, Path::Target));
            } else {
                steps.push_back(Trace(kTargetSizePassed, Path::Target));
                steps.push_back(Do(Kind::RunCompleted));
            }
            return Plan(ResumePlan::End::Ended, std::move(steps));
        }
        // A target that fails its check stays until the final step replaces it.
    }

    if (!f.recordExists) return Need(ResumeNeed::Record);
    if (!*f.recordExists) return Plan(ResumePlan::End::Fresh, {Do(Kind::DeleteTmp)});

    const std::optional<FileCachedInfo>& record = f.record;
    if (!record) return Discard({Trace(kRecordUnreadable, Path::Record)});
    if (f.hashMode && !(record->Hash && EqualsIgnoreCase(*record->Hash, f.crc)))
        return Discard({Trace(kRecordHashFailed, Path::Record)});
    if (f.tmpLength < 0)
        return Plan(ResumePlan::End::Fresh, {Do(Kind::DeleteRecord), Trace(kTmpMissing, Path::Record)});
    // Another file, another size, or a record that does not describe its temporary.
    if ((!f.hashMode && record->Url != f.url) || !record->IsConsistent(f.size, f.partSize) || f.tmpLength != f.size)
        return Discard();
    if (record->Finished) {
        bool passes;
        if (f.hashMode) {
            if (!f.tmpCrc) return Need(ResumeNeed::TmpCrc);
            passes = EqualsIgnoreCase(*f.tmpCrc, f.crc);
        } else {
            passes = record->Downloaded == f.size;
        }
        if (passes)
            return Plan(ResumePlan::End::Ended, {Do(Kind::MoveToTarget), Do(Kind::Succeed), Do(Kind::RunCompleted),
                                                 Trace(kFinishedRenamed, Path::Target)});
        return Discard({Trace(kFinishedFailed, Path::Tmp)});
    }
    return Plan(ResumePlan::End::Resume, {Trace(kResume, Path::Tmp)});
}

}  // namespace VornSys::Download::Detail
