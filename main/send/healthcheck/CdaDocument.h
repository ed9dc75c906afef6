#pragma once
// The specific-health-check document of one record: header, the examination and interview
// section, the optional-items section. The values come by name: the header's (DocumentDate,
// ExamDate, InsurerNumber, InsuredSymbol, InsuredNumber, PostalCode, Address, PatientKana, SexCode,
// BirthDate, KikanCD, SeikyuKikanName, SeikyuKikanTEL, SeikyuKikanYUBIN, SeikyuKikanADD), every
// item of the record by its item code ("9060190"), prepared, and SystolicMean / DiastolicMean.
// Every observation is written whatever the record holds (the registry reads a fixed layout): an
// item the record lacks gives an empty value.
#include <string>

#include "main/send/healthcheck/XmlLines.h"

namespace qz::send {

// The document's bytes.
std::string CdaDocument(const XmlValues& values);

// The index document of a submission folder: KikanCD, HokenNo, DocumentDate, RunTotalCount and
// the index schema's namespace (Namespace).
std::string IndexDocument(const XmlValues& values);

} // namespace qz::send
