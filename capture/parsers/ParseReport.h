#pragma once
// What became of a reception's parse, and what becomes of a result file without any line: shared by
// the parse frame and the batch of result files it hands over.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qz::parsers {

// An order query that a reception held instead of results: the keys the bidirectional program's
// receive loop answers it with from the order database.
struct OrderQuery {
    bool asked = false;     // the reception is a query: no result file was written
    // The query's keys as the answers number them, 20 to 25 (keys[0] is 20, the specimen ID).
    std::string keys[6];
    std::string key;        // an analyser that asks with one key field: that field
    std::string sender;     // the header's sender and time, repeated in the answer's header
    std::string time;
};

// What became of a reception, for the caller and the tests.
struct ParseReport {
    std::vector<std::filesystem::path> handedOver; // result files moved into the hand-over folder
    int resultLines = 0;                          // result lines written (ErrorLines not counted)
    bool errorLine = false;                       // an ErrorLine was written
    // The run kept raw what it could not read, or the reception itself (the slot's Log setting saved
    // it, or a failure kept it whole): a caller keeps no second copy of it.
    bool rawKept = false;
    bool deletedEmpty = false;                    // an empty result file was not handed over
    bool failed = false;                          // the parse or a hand-over failed (see failure)
    std::string failure;
    // The reception's results could not be kept: a result file could not be written or handed over,
    // or a database look-up they need could not be made. Such a reception must not be acknowledged
    // as received; the instrument is to send it again.
    bool notKept = false;
    // Result files written whose hand-over failed: they wait in the work folder. A caller that refuses
    // the reception withdraws them (capture::WithdrawWorkFile), since the instrument sends it again.
    std::vector<std::filesystem::path> leftInWork;
    // A run whose files stay in the work folder (ParseRun::KeepFilesInWork): the files written and
    // made durable there, in order, for the caller to hand over (capture::MoveToHandOver) or take
    // back.
    std::vector<std::filesystem::path> inWork;
    // The patient ID and entry key each of `inWork` names, for its closing line when it goes over.
    std::vector<std::pair<std::string, std::string>> inWorkNames;
    // The routine asks for the program's ordinary end after this import (one reception per start).
    bool endProgram = false;
    // The patient ID and entry key the run's last log line named, for the shell's own log lines.
    std::string kanjyaId = "0";
    std::string entryKey = "0";
    OrderQuery query;
    // A folder import's outcome for the user ("処理完了しました。"); the shell shows it, titled
    // "QZ_Varnet", after a run-once import.
    std::string notice;
    // What a run-once import told the user on the way, one box each, shown in order before the
    // outcome and each waiting for OK.
    std::vector<std::string> messages;
};

// What happens to a result file without any line at hand-over.
enum class EmptyFile {
    HandOver,            // moved like any other file; one without a line is logged as written, not made
    Delete,              // deleted, logged "Size=0のため出力なし -- "
    KeepInWork,          // left in the work folder, logged "Size=0のため出力なし -- "
    DeleteLoggedAsWritten // deleted, logged with the ordinary "出力完了(Write) -- " line
};

} // namespace qz::parsers
