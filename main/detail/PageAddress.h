#pragma once
// Addresses of the linked patient-record product's pages on its local web server.
#include <string>
#include <string_view>

namespace qz::detail {

// Path and query of the patient page: "N2017.cgi?<id>" for the newer product, else
// "2000.cgi?show=<id>". The ID is percent-encoded, so a typed "&", "#", "?" or blank stays part of it.
std::string LinkedPatientPage(std::string_view patientId, bool newProduct);

} // namespace qz::detail
