#pragma once
// Result codes of a send and their stored texts. Every writer returns one of these; the caller
// stores "30" for 0, "35" for 1-89 and keeps the text as the record's send message. A negative
// code (NothingSent) means no send was made: the caller stores nothing.
#include <cstdint>
#include <string>

namespace qz::send {

using SendResultCode = std::int16_t;

namespace code {
inline constexpr SendResultCode Ok = 0;
inline constexpr SendResultCode NoInstrument = 1;
inline constexpr SendResultCode NoHeaderDispatch = 2;
inline constexpr SendResultCode NoPatientId = 3;
inline constexpr SendResultCode PatientIdZero = 4;
inline constexpr SendResultCode PatientIdNotNumeric = 5;
inline constexpr SendResultCode NoIndex = 6;
inline constexpr SendResultCode NoHeader = 7;
inline constexpr SendResultCode NoItems = 8;
inline constexpr SendResultCode WebServerDown = 9;
inline constexpr SendResultCode NoFolderSetting = 10;
inline constexpr SendResultCode NoKana = 11;
inline constexpr SendResultCode DynaMissing = 12;
inline constexpr SendResultCode DynaOpenError = 13;
inline constexpr SendResultCode DynaNoVisit = 14;
inline constexpr SendResultCode NotServed = 15;
inline constexpr SendResultCode DigitCountError = 16;
inline constexpr SendResultCode NoFolder = 17;
inline constexpr SendResultCode NoExamDate = 18;
inline constexpr SendResultCode NoInstrumentName = 19;
inline constexpr SendResultCode NoReceptionNo = 20;
inline constexpr SendResultCode ReceptionNoNotFound = 21;
inline constexpr SendResultCode NoBirthDate = 22;
inline constexpr SendResultCode OnNoOutputList = 23;
inline constexpr SendResultCode NoOrderNo = 24;
inline constexpr SendResultCode FullWidthKana = 25;
// No writer ran (no target switched on, or none that serves the record): nothing was delivered,
// so the caller keeps the record's status instead of storing "sent".
inline constexpr SendResultCode NothingSent = -1;
} // namespace code

// Stored message of a code (empty for 0 and for codes without a text).
std::string SendResultText(SendResultCode c);

// Status the automatic send and the manual-entry windows store for a code; empty for NothingSent
// (the status stays as it was).
std::string StatusForCode(SendResultCode c);

} // namespace qz::send
