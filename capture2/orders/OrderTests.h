#pragma once
// The test tables of Ostrel2's order CSV imports and the item-code -> test-name table of the
// haematology and HbA1c order answers.
#include <string>
#include <string_view>
#include <vector>

namespace qz::capture2 {

struct OrderTest {
    std::string name, code;
};

// The table of an import's instrument code ("1650", "1190", "0980", "1660", "1730"); the HbA1c
// row's code is the program's own instrument code + "010". Empty for any other code.
std::vector<OrderTest> OrderTestTableOf(std::string_view code, std::string_view mcd);
// The code of the first row whose name equals `name` exactly; "" when none.
std::string_view OrderTestCode(const std::vector<OrderTest>& table, std::string_view name);
// The analyser's test name of a seven-digit item code ("1190010" -> "WBC", "0980010" ->
// "HbA1c"); compared whole, no trimming; "" when none.
std::string_view OrderTestNameGet(std::string_view itemCode);

} // namespace qz::capture2
