#pragma once
// Addresses of the linked patient-record product's pages on its local web server.
#include <string>
#include <string_view>

namespace qz::detail {

// Percent-encodes every byte of `value` except the unreserved characters, so a typed "&", "#",
// "?" or blank stays part of the value.
std::string PercentEncode(std::string_view value);
// Path and query of the patient page: "N2017.cgi?<id>" for the newer product, else "2000.cgi?show=<id>".
std::string LinkedPatientPage(std::string_view patientId, bool newProduct);

} // namespace qz::detail
