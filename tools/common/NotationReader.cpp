#include "NotationReader.h"
#include "StatementScanner.h"
#include "ToolError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace tools {

namespace {

using Arguments = StatementScanner::Arguments;

struct SourceLine
{
    std::string text;
    int number = 0;
};

std::vector<SourceLine> splitLines(const std::string &text)
{
    std::vector<SourceLine> lines;
    std::size_t start = 0;
    int number = 1;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!(last && line.empty()))
            lines.push_back({line, number});
        ++number;
        start = end + 1;
    }
    return lines;
}

std::string trimmed(const std::string &text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool startsWith(const std::string &text, const char *prefix)
{
    return text.rfind(prefix, 0) == 0;
}

Condition conceptCondition(StatementScanner &scanner)
{
    Condition target = scanner.condition(Arguments::Variables);
    if (target.op != ConditionOp::Equals || target.literal.args.size() != 1)
        scanner.fail("a concept is a one-variable literal with \"=.\" and a value");
    return target;
}

int positiveInteger(StatementScanner &scanner, const char *what)
{
    const std::string digits = scanner.integer();
    if (digits.size() > 6 || std::stoi(digits) < 1)
        scanner.fail(std::string(what) + " must be a whole number from 1 to 999999");
    return std::stoi(digits);
}

bool onOff(StatementScanner &scanner)
{
    if (scanner.accept("on"))
        return true;
    if (scanner.accept("off"))
        return false;
    scanner.fail("\"on\" or \"off\" expected");
}

std::vector<Criterion> criterionList(StatementScanner &scanner)
{
    static const std::set<std::string> known = {"cost",   "domain", "negcov",  "numlet",
                                                "perneg", "poscov", "posiniz", "range"};
    std::vector<Criterion> result;
    scanner.expect("[");
    if (scanner.accept("]"))
        return result;
    do {
        scanner.expect("[");
        Criterion criterion;
        criterion.name = scanner.name();
        if (!known.count(criterion.name))
            scanner.fail(
                "unknown criterion \"" + criterion.name +
                "\" (known: cost, domain, negcov, numlet, perneg, poscov, posiniz, range)");
        scanner.expect(",");
        if (scanner.accept("max"))
            criterion.maximise = true;
        else if (scanner.accept("min"))
            criterion.maximise = false;
        else
            scanner.fail("\"min\" or \"max\" expected");
        scanner.expect(",");
        criterion.tolerance = scanner.tolerance();
        scanner.expect("]");
        result.push_back(criterion);
    } while (scanner.accept(","));
    scanner.expect("]");
    return result;
}

std::vector<Condition> conditionList(StatementScanner &scanner, Arguments kind)
{
    std::vector<Condition> result;
    scanner.expect("[");
    if (scanner.accept("]"))
        return result;
    do {
        result.push_back(scanner.condition(kind));
    } while (scanner.acceptComma());
    scanner.expect("]");
    return result;
}

void parseDescriptor(StatementScanner &scanner, DataFile &data, int line)
{
    Descriptor descriptor;
    descriptor.line = line;
    descriptor.literal = scanner.literal(Arguments::Variables);
    scanner.expectComma();
    if (scanner.accept("(")) {
        descriptor.types.push_back(scanner.name());
        scanner.expect(",");
        descriptor.types.push_back(scanner.name());
        scanner.expect(")");
    } else {
        descriptor.types.push_back(scanner.name());
    }
    scanner.expectComma();
    const std::string kind = scanner.name();
    if (kind == "nominal")
        descriptor.kind = DescriptorKind::Nominal;
    else if (kind == "numeric")
        descriptor.kind = DescriptorKind::Numeric;
    else if (kind == "relation")
        descriptor.kind = DescriptorKind::Relation;
    else
        scanner.fail("the kind \"nominal\", \"numeric\" or \"relation\" expected instead of \"" +
                     kind + "\"");
    if (descriptor.types.size() != descriptor.literal.args.size())
        scanner.fail("the descriptor " + descriptor.literal.text() +
                     " needs one type per argument");
    if (descriptor.kind == DescriptorKind::Relation && descriptor.literal.args.size() != 2)
        scanner.fail("a relation descriptor has two arguments");
    for (const Descriptor &other : data.descriptors) {
        if (other.literal.name == descriptor.literal.name)
            scanner.fail("the descriptor \"" + descriptor.literal.name +
                         "\" is already declared at line " + std::to_string(other.line));
    }
    data.descriptors.push_back(descriptor);
}

void parseStarting(StatementScanner &scanner, DataFile &data, int line, StartKind kind)
{
    StartingAssertion start;
    start.kind = kind;
    start.line = line;
    start.target = conceptCondition(scanner);
    scanner.expect(",");
    if (kind == StartKind::NumberOfLiterals) {
        const std::string digits = scanner.integer();
        if (digits.size() > 3)
            scanner.fail("the number of literals must be below 1000");
        start.number = std::stoi(digits);
    } else {
        start.conditions = conditionList(scanner, Arguments::Modes);
        if (start.conditions.empty())
            scanner.fail("a starting assertion needs at least one literal");
    }
    data.starts.push_back(start);
}

void parseObject(StatementScanner &scanner, DataFile &data, const SourceLine &line)
{
    DataObject object;
    object.line = line.number;
    object.text = trimmed(line.text);
    object.id = scanner.name();
    scanner.expectComma();
    object.facts = conditionList(scanner, Arguments::Identifiers);
    for (const Condition &fact : object.facts) {
        if (fact.op != ConditionOp::Equals)
            scanner.fail("an object states its facts with \"=.\" and a value");
    }
    data.objects.push_back(std::move(object));
}

void checkFact(const DataFile &data, const std::map<std::string, const Descriptor *> &declared,
               const Condition &fact, const std::string &where, int line)
{
    auto it = declared.find(fact.literal.name);
    if (it == declared.end())
        return;
    const Descriptor &descriptor = *it->second;
    if (fact.literal.args.size() != descriptor.literal.args.size())
        throw ToolError(where + " has the wrong number of arguments for " +
                            descriptor.literal.text(),
                        data.path, line);
    if (descriptor.kind == DescriptorKind::Numeric && !isNumberText(fact.value))
        throw ToolError(where + " needs a number: " + descriptor.literal.name + " is numeric",
                        data.path, line);
    if (descriptor.kind == DescriptorKind::Relation && fact.value != "true")
        throw ToolError(where + " needs the value true: " + descriptor.literal.name +
                            " is a relation",
                        data.path, line);
}

// The facts of objects, and the bk facts that hold in every object, must fit the declared
// descriptors.
void checkObjects(const DataFile &data)
{
    std::map<std::string, const Descriptor *> declared;
    for (const Descriptor &descriptor : data.descriptors)
        declared[descriptor.literal.name] = &descriptor;
    for (std::size_t i = 0; i < data.background.size(); ++i)
        checkFact(data, declared, data.background[i], "the bk fact " + data.background[i].text(),
                  data.backgroundLines[i]);
    std::map<std::string, int> seen;
    for (const DataObject &object : data.objects) {
        if (auto it = seen.find(object.id); it != seen.end())
            throw ToolError("the object \"" + object.id + "\" is already defined at line " +
                                std::to_string(it->second),
                            data.path, object.line);
        seen[object.id] = object.line;
        for (const Condition &fact : object.facts)
            checkFact(data, declared, fact,
                      "the fact " + fact.text() + " of object \"" + object.id + "\"", object.line);
    }
}

void parseParameter(const std::string &statement, DataFile &data, int line)
{
    StatementScanner scanner(statement);
    LearningSettings &settings = data.settings;
    if (scanner.accept("descriptor(")) {
        parseDescriptor(scanner, data, line);
    } else if (scanner.accept("maxstar(")) {
        settings.maxstar = positiveInteger(scanner, "maxstar");
    } else if (scanner.accept("consistent(")) {
        if (scanner.accept("1"))
            settings.consistent = true;
        else if (scanner.accept("0"))
            settings.consistent = false;
        else
            scanner.fail("consistent takes 0 or 1");
    } else if (scanner.accept("max_ps(")) {
        settings.maxPs = positiveInteger(scanner, "max_ps");
    } else if (scanner.accept("verbosity(")) {
        for (std::size_t i = 0; i < settings.verbosity.size(); ++i) {
            if (i > 0)
                scanner.expect(",");
            settings.verbosity[i] = onOff(scanner);
        }
    } else if (scanner.accept("recursion(")) {
        settings.recursion = onOff(scanner);
    } else if (scanner.accept("best_lef(")) {
        settings.bestLef = criterionList(scanner);
    } else if (scanner.accept("ps_lef(")) {
        settings.psLef = criterionList(scanner);
    } else if (scanner.accept("starting_number_of_literals(")) {
        parseStarting(scanner, data, line, StartKind::NumberOfLiterals);
    } else if (scanner.accept("starting_literal(")) {
        parseStarting(scanner, data, line, StartKind::Literals);
    } else if (scanner.accept("starting_clause(")) {
        parseStarting(scanner, data, line, StartKind::Clause);
    } else if (scanner.accept("bk(")) {
        data.background.push_back(scanner.condition(Arguments::Identifiers));
        data.backgroundLines.push_back(line);
        if (data.background.back().op != ConditionOp::Equals)
            scanner.fail("a bk fact uses \"=.\" and a value");
    } else {
        throw ToolError("malformed statement \"" + statement + "\"", data.path, line);
    }
    scanner.expect(")");
    scanner.expect(".");
    scanner.expectEnd();
}

void parseConceptList(const std::string &statement, DataFile &data)
{
    StatementScanner scanner(statement);
    scanner.expect("concept_list(");
    scanner.expect("[");
    if (!scanner.accept("]")) {
        do {
            data.concepts.push_back(conceptCondition(scanner));
        } while (scanner.accept(","));
        scanner.expect("]");
    }
    scanner.expect(")");
    scanner.expect(".");
    scanner.expectEnd();
    data.hasConceptList = true;
}

// Rethrow a scanner failure with the file and line it belongs to.
template <typename Step> void atLine(const std::string &path, int line, Step step)
{
    try {
        step();
    } catch (const ToolError &error) {
        if (!error.file().empty())
            throw;
        throw ToolError(error.what(), path, line);
    }
}

bool isComment(const std::string &line)
{
    return !line.empty() && line[0] == '%';
}

} // namespace

// POSIX calls rather than a stream: a stream's buffer reports a failed read, such as that of a
// directory, as the end of the file, and the tool would go on with an empty text.
std::string readWholeFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        throw ToolError("cannot open the file \"" + path + "\": " + std::strerror(errno));
    std::string content;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            throw ToolError("cannot read the file \"" + path + "\": " + std::strerror(error));
        }
        if (got == 0)
            break;
        content.append(block, std::size_t(got));
    }
    ::close(fd);
    return content;
}

DataFile parseDataFile(const std::string &text, const std::string &path)
{
    DataFile data;
    data.path = path;
    const std::vector<SourceLine> lines = splitLines(text);
    bool inObjects = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string statement = trimmed(lines[i].text);
        const int number = lines[i].number;
        if (!inObjects && startsWith(statement, "object("))
            inObjects = true;
        if (!inObjects)
            data.headerLines.push_back(lines[i].text);
        if (statement.empty() || isComment(statement))
            continue;
        if (inObjects) {
            atLine(path, number, [&] {
                StatementScanner scanner(statement);
                if (scanner.accept("bk(")) {
                    parseParameter(statement, data, number);
                    data.lateBackgroundLines.push_back(statement);
                    return;
                }
                if (!scanner.accept("object("))
                    throw ToolError("only object statements may follow the first object(: \"" +
                                    statement + "\"");
                parseObject(scanner, data, lines[i]);
                scanner.expect(")");
                scanner.expect(".");
                scanner.expectEnd();
            });
            continue;
        }
        if (startsWith(statement, "concept_list(")) {
            if (data.hasConceptList)
                throw ToolError("a second concept_list statement", path, number);
            // The list may continue over several lines, up to the first ")." after it.
            std::string whole = statement;
            std::size_t last = i;
            while (whole.find(").") == std::string::npos && last + 1 < lines.size()) {
                ++last;
                whole += trimmed(lines[last].text);
                data.headerLines.push_back(lines[last].text);
            }
            atLine(path, number, [&] { parseConceptList(whole, data); });
            i = last;
            continue;
        }
        atLine(path, number, [&] { parseParameter(statement, data, number); });
    }
    checkObjects(data);
    for (const StartingAssertion &start : data.starts) {
        bool listed = false;
        for (const Condition &target : data.concepts)
            listed = listed || target.text() == start.target.text();
        if (!listed)
            throw ToolError("the starting assertion names " + start.target.text() +
                                ", which is not in the concept list",
                            path, start.line);
    }
    return data;
}

DataFile readDataFile(const std::string &path)
{
    return parseDataFile(readWholeFile(path), path);
}

namespace {

// "% covers 4 positive and 0 negative training examples"
bool readRuleCounts(const std::string &comment, int &positives, int &negatives)
{
    return std::sscanf(comment.c_str(), "%% covers %d positive and %d negative", &positives,
                       &negatives) == 2;
}

// "% distribution play(X): yes 9, no 5"
bool readDistribution(const std::string &comment, ClassDistribution &distribution)
{
    const std::string prefix = "% distribution ";
    if (comment.rfind(prefix, 0) != 0)
        return false;
    const std::size_t colon = comment.find(": ", prefix.size());
    if (colon == std::string::npos)
        return false;
    distribution.descriptor = comment.substr(prefix.size(), colon - prefix.size());
    std::istringstream items(comment.substr(colon + 2));
    std::string item;
    while (std::getline(items, item, ',')) {
        std::istringstream words(item);
        ValueCount count;
        if (!(words >> count.value >> count.count))
            return false;
        distribution.counts.push_back(count);
    }
    return true;
}

Rule parseRule(const std::string &statement)
{
    StatementScanner scanner(statement);
    Rule rule;
    rule.head = conceptCondition(scanner);
    scanner.skipBlanks();
    scanner.expect(":-");
    scanner.skipBlanks();
    if (!scanner.accept("true")) {
        do {
            rule.body.push_back(scanner.condition(Arguments::Variables));
        } while (scanner.acceptComma());
    }
    scanner.expect(".");
    scanner.expectEnd();
    return rule;
}

} // namespace

RuleFile parseRuleFile(const std::string &text, const std::string &path)
{
    RuleFile file;
    file.path = path;
    const std::vector<SourceLine> lines = splitLines(text);
    int positives = -1;
    int negatives = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string statement = trimmed(lines[i].text);
        const int number = lines[i].number;
        if (statement.empty())
            continue;
        if (isComment(statement)) {
            ClassDistribution distribution;
            if (readRuleCounts(statement, positives, negatives))
                continue;
            if (readDistribution(statement, distribution))
                file.distributions.push_back(distribution);
            continue;
        }
        // A rule may stand on one line or put its body on the next line.
        if (statement.find(":-") == std::string::npos && i + 1 < lines.size() &&
            trimmed(lines[i + 1].text).rfind(":-", 0) == 0) {
            ++i;
            statement += " " + trimmed(lines[i].text);
        }
        atLine(path, number, [&] {
            Rule rule = parseRule(statement);
            rule.line = number;
            rule.positives = positives;
            rule.negatives = negatives;
            file.rules.push_back(std::move(rule));
        });
        positives = negatives = -1;
    }
    return file;
}

RuleFile readRuleFile(const std::string &path)
{
    return parseRuleFile(readWholeFile(path), path);
}

} // namespace tools
