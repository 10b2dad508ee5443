#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "download/FileCachedInfo.h"
#include "download/ResumePlan.h"

using namespace VornSys::Download;
using Detail::ResumeFacts;
using Detail::ResumeNeed;
using Detail::ResumePlan;
using Detail::ResumeStep;

namespace {

constexpr std::int64_t kSize = 1500;
constexpr std::int64_t kPart = 1000;
const std::string kUrl = "http://h/a.bin";
const std::string kCrc = "1a2b3c4d";

ResumeFacts SizeMode() {
    ResumeFacts f;
    f.url = kUrl;
    f.size = kSize;
    f.partSize = kPart;
    return f;
}

ResumeFacts HashMode() {
    ResumeFacts f = SizeMode();
    f.hashMode = true;
    f.crc = kCrc;
    return f;
}

FileCachedInfo Record(const std::string& url = kUrl, const std::string& crc = "", std::int64_t size = kSize,
                      std::int64_t part = kPart) {
    return FileCachedInfo::Create(url, crc, size, part);
}

FileCachedInfo Finished(FileCachedInfo r) {
    for (std::size_t i = 0; i < r.CachedPartInfo.size(); ++i) r.UpdateProgress(static_cast<int>(i), r.CachedPartInfo[i].Length);
    return r;
}

// A record file found beside a temporary of the right length.
ResumeFacts WithRecord(ResumeFacts f, std::optional<FileCachedInfo> record, std::int64_t tmpLength = kSize) {
    f.recordExists = true;
    f.record = std::move(record);
    f.tmpLength = tmpLength;
    return f;
}

std::string Render(const ResumeStep& s) {
    switch (s.kind) {
    case ResumeStep::Kind::DeleteTmp: return "delete tmp";
    case ResumeStep::Kind::DeleteRecord: return "delete record";
    case ResumeStep::Kind::MoveToTarget: return "move to target";
    case ResumeStep::Kind::Succeed: return "succeed";
    case ResumeStep::Kind::RunCompleted: return "run completed";
    case ResumeStep::Kind::Trace: break;
    }
    const char* path = s.path == ResumeStep::Path::Target ? "{target}" : s.path == ResumeStep::Path::Tmp ? "{tmp}" : "{record}";
    return std::string("trace ") + s.text + path;
}

const char* EndName(ResumePlan::End e) {
    return e == ResumePlan::End::Ended ? "ended" : e == ResumePlan::End::Resume ? "resume" : "fresh";
}

struct PlanCase {
    const char* name;
    ResumeFacts facts;
    ResumeNeed need;
    std::vector<std::string> steps;
    ResumePlan::End end;
};

}  // namespace

TEST(DownloadResumePlan, EveryCaseOfTargetAndRecord) {
    using End = ResumePlan::End;
    const ResumeNeed None = ResumeNeed::Nothing;
    const std::vector<std::string> discard = {"delete tmp", "delete record"};
    const std::vector<std::string> resume = {"trace 断点续传： {tmp}"};
    const std::vector<std::string> renamed = {"move to target", "succeed", "run completed",
                                              "trace 文件已下载完成，Hash验证通过，进行改名： {target}"};
    auto f = [](ResumeFacts facts, auto&& change) {
        change(facts);
        return facts;
    };
    FileCachedInfo halfDone = Record();
    halfDone.UpdateProgress(0, kPart);
    FileCachedInfo badTotal = Record();
    badTotal.Downloaded = 7;

    const std::vector<PlanCase> cases = {
        // The target is already there.
        {"size: target found, length not read", f(SizeMode(), [](auto& x) { x.targetExists = true; }),
         ResumeNeed::TargetLength, {}, End::Fresh},
        {"size: target of the right length",
         f(SizeMode(), [](auto& x) { x.targetExists = true; x.targetLength = kSize; }), None,
         {"delete tmp", "delete record", "succeed", "trace 文件已存在，Size验证通过： {target}", "run completed"}, End::Ended},
        {"size: target of another length, record not looked at",
         f(SizeMode(), [](auto& x) { x.targetExists = true; x.targetLength = kSize - 1; }), ResumeNeed::Record, {}, End::Fresh},
        {"size: target of another length stays, the record resumes",
         f(WithRecord(SizeMode(), halfDone), [](auto& x) { x.targetExists = true; x.targetLength = 3; }), None, resume,
         End::Resume},
        {"hash: target found, CRC not computed", f(HashMode(), [](auto& x) { x.targetExists = true; }),
         ResumeNeed::TargetCrc, {}, End::Fresh},
        {"hash: target whose CRC matches in another case",
         f(HashMode(), [](auto& x) { x.targetExists = true; x.targetCrc = "1A2B3C4D"; }), None,
         {"delete tmp", "delete record", "succeed", "run completed", "trace 文件已存在，Hash验证通过： {target}"}, End::Ended},
        {"hash: target of another CRC, record not looked at",
         f(HashMode(), [](auto& x) { x.targetExists = true; x.targetCrc = "00000000"; }), ResumeNeed::Record, {}, End::Fresh},
        // The resume record.
        {"no target, record not looked at", SizeMode(), ResumeNeed::Record, {}, End::Fresh},
        {"no record", f(SizeMode(), [](auto& x) { x.recordExists = false; }), None, {"delete tmp"}, End::Fresh},
        {"damaged record", WithRecord(SizeMode(), std::nullopt), None,
         {"delete tmp", "delete record", "trace CachedInfo 解析失败，删除： {record}"}, End::Fresh},
        {"damaged record, temporary missing", WithRecord(SizeMode(), std::nullopt, -1), None,
         {"delete tmp", "delete record", "trace CachedInfo 解析失败，删除： {record}"}, End::Fresh},
        {"hash: record made in size mode (no hash)", WithRecord(HashMode(), Record()), None,
         {"delete tmp", "delete record", "trace CachedInfo Hash验证失败，删除： {record}"}, End::Fresh},
        {"hash: record for another CRC", WithRecord(HashMode(), Record(kUrl, "ffffffff")), None,
         {"delete tmp", "delete record", "trace CachedInfo Hash验证失败，删除： {record}"}, End::Fresh},
        {"hash: record CRC in another case", WithRecord(HashMode(), Record(kUrl, "1A2B3C4D")), None, resume, End::Resume},
        {"size: record made in hash mode", WithRecord(SizeMode(), Record(kUrl, kCrc)), None, resume, End::Resume},
        {"temporary missing", WithRecord(SizeMode(), Record(), -1), None,
         {"delete record", "trace tmpFilePath文件不存在，删除： {record}"}, End::Fresh},
        {"hash: temporary missing", WithRecord(HashMode(), Record(kUrl, kCrc), -1), None,
         {"delete record", "trace tmpFilePath文件不存在，删除： {record}"}, End::Fresh},
        {"size: record for another url", WithRecord(SizeMode(), Record("http://h/b.bin")), None, discard, End::Fresh},
        {"hash: record for another url", WithRecord(HashMode(), Record("http://h/b.bin", kCrc)), None, resume, End::Resume},
        {"record for another size", WithRecord(SizeMode(), Record(kUrl, "", kSize + 1000)), None, discard, End::Fresh},
        {"record for another part size", WithRecord(SizeMode(), Record(kUrl, "", kSize, kPart / 2)), None, discard,
         End::Fresh},
        {"record whose totals disagree", WithRecord(SizeMode(), badTotal), None, discard, End::Fresh},
        {"temporary of the wrong length", WithRecord(SizeMode(), Record(), kSize - 1), None, discard, End::Fresh},
        {"size: record finished", WithRecord(SizeMode(), Finished(Record())), None, renamed, End::Ended},
        {"size: record finished, temporary of the wrong length", WithRecord(SizeMode(), Finished(Record()), kSize + 1),
         None, discard, End::Fresh},
        {"hash: record finished, CRC not computed", WithRecord(HashMode(), Finished(Record(kUrl, kCrc))),
         ResumeNeed::TmpCrc, {}, End::Fresh},
        {"hash: record finished, temporary passes",
         f(WithRecord(HashMode(), Finished(Record(kUrl, kCrc))), [](auto& x) { x.tmpCrc = kCrc; }), None, renamed,
         End::Ended},
        {"hash: record finished, temporary fails",
         f(WithRecord(HashMode(), Finished(Record(kUrl, kCrc))), [](auto& x) { x.tmpCrc = "00000000"; }), None,
         {"delete tmp", "delete record", "trace 文件已下载完成，Hash验证未通过，删除： {tmp}"}, End::Fresh},
        {"record with a part done", WithRecord(SizeMode(), halfDone), None, resume, End::Resume},
        {"record with nothing done", WithRecord(SizeMode(), Record()), None, resume, End::Resume},
    };
    for (const auto& c : cases) {
        const ResumePlan plan = Detail::PlanResume(c.facts);
        EXPECT_EQ(plan.need, c.need) << c.name;
        std::vector<std::string> steps;
        for (const auto& s : plan.steps) steps.push_back(Render(s));
        EXPECT_EQ(steps, c.steps) << c.name;
        if (c.need == ResumeNeed::Nothing) {
            EXPECT_STREQ(EndName(plan.end), EndName(c.end)) << c.name;
        }
    }
}
