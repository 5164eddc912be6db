/*
 * Writes parsed statements back in the notation, where each text() builds on those of its parts: a
 * rule joins its head and conditions, a condition its literal and its value or bounds. Bounds and
 * tolerances go through formatNumber, so that they read back as the same numbers. factView makes
 * no text but views into the strings of a Condition.
 */
#include "Notation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tools {

std::string Literal::text() const
{
    std::string result = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            result += ',';
        result += args[i];
    }
    return result + ")";
}

std::string Bound::text() const
{
    return open ? std::string("*") : formatNumber(value);
}

std::string Condition::text() const
{
    if (op == ConditionOp::Equals)
        return literal.text() + "=." + value;
    return literal.text() + " in " + low.text() + ".." + high.text();
}

FactView factView(const Condition &fact)
{
    FactView view;
    view.name = fact.literal.name;
    // A view has room for two arguments; further ones are dropped.
    view.argCount = std::min<std::size_t>(fact.literal.args.size(), 2);
    for (std::size_t i = 0; i < view.argCount; ++i)
        view.args[i] = fact.literal.args[i];
    view.value = fact.value;
    return view;
}

std::string Criterion::text() const
{
    return "[" + name + (maximise ? ",max," : ",min,") + formatNumber(tolerance) + "]";
}

std::string Rule::text() const
{
    std::string result = head.text() + "\r\n :- ";
    // An empty body is written as "true", which parseRule reads back as an empty body.
    if (body.empty())
        result += "true";
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (i > 0)
            result += ", ";
        result += body[i].text();
    }
    return result + ".";
}

const char *descriptorKindName(DescriptorKind kind)
{
    switch (kind) {
    case DescriptorKind::Nominal:
        return "nominal";
    case DescriptorKind::Numeric:
        return "numeric";
    case DescriptorKind::Relation:
        return "relation";
    }
    return "nominal";
}

// Shortest text that reads back as the same double, never ending or starting with ".".
std::string formatNumber(double value)
{
    // Whole numbers below 1e15 are exact in a double and print without a point: 5.0 gives "5".
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        return buffer;
    }
    char buffer[40];
    // Tries more digits until the text reads back equal: 0.25 fails with one digit and stops at
    // "0.25" with two. Seventeen digits are enough for a finite double.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value)
            break;
    }
    return buffer;
}

std::string criteriaText(const std::vector<Criterion> &criteria)
{
    std::string result = "[";
    for (std::size_t i = 0; i < criteria.size(); ++i) {
        if (i > 0)
            result += ',';
        result += criteria[i].text();
    }
    return result + "]";
}

} // namespace tools
