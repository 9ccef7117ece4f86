#include "sheet/numfmt.h"

#include "sheet/numfmt_decimal.h"

namespace tablora::sheet {

struct NumberFormat::Compiled {
    std::string code;
    bool general = true;
};

NumberFormat::NumberFormat() = default;
NumberFormat::~NumberFormat() = default;
NumberFormat::NumberFormat(const NumberFormat&) = default;
NumberFormat& NumberFormat::operator=(const NumberFormat&) = default;
NumberFormat::NumberFormat(NumberFormat&&) noexcept = default;
NumberFormat& NumberFormat::operator=(NumberFormat&&) noexcept = default;

NumberFormat NumberFormat::compile(std::string_view code) {
    NumberFormat f;
    auto c = std::make_shared<Compiled>();
    c->code = std::string(code);
    f.compiled_ = std::move(c);
    return f;
}

std::string NumberFormat::builtinCode(int id) {
    if (id == 0) return "General";
    return "";
}

Rendered NumberFormat::number(double value, bool) const {
    Rendered r;
    numfmt_detail::appendGeneral(r.text, value, true);
    return r;
}

Rendered NumberFormat::text(std::string_view value) const {
    return Rendered{std::string(value), {}};
}

Rendered NumberFormat::boolean(bool value) const {
    return Rendered{value ? "TRUE" : "FALSE", {}};
}

bool NumberFormat::isDate() const {
    return false;
}

bool NumberFormat::isGeneral() const {
    return true;
}

} // namespace tablora::sheet
