#include "main/detail/PageAddress.h"

#include "main/send/link/LocalPages.h"

namespace qz::detail {

std::string LinkedPatientPage(std::string_view patientId, bool newProduct)
{
    return (newProduct ? "/~qzn/N2017.cgi?" : "/~qzn/2000.cgi?show=") + qz::send::EncodeQueryValue(patientId);
}

} // namespace qz::detail
