#include "NotationReader.h"
#include "StatementScanner.h"
#include "ToolError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <unistd.h>
#include <unordered_map>

namespace tools {

namespace {

using Arguments = StatementScanner::Arguments;

// One line without its line end, numbered from 1 for messages.
struct SourceLine
{
    std::string text;
    int number = 0;
};

// Splits at LF and drops a CR before it. Blank lines are kept, but the empty piece after a final
// LF is not a line: "a\n" gives one line and "a\n\n" gives two.
std::vector<SourceLine> splitLines(const std::string &text)
{
    std::vector<SourceLine> lines;
    std::size_t start = 0;
    int number = 1;
    // Equality is allowed so that the piece after the last LF is visited too. For that piece end
    // is the size of the text, so start becomes size + 1 and the loop ends.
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

// Cuts blanks and tabs at both ends. The result is a view into the argument, so it lasts no longer
// than the text behind it.
std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Shared by the concept list, the starting assertions and the rule heads, so that the three accept
// the same form, such as play(X)=.yes.
Condition conceptCondition(StatementScanner &scanner)
{
    Condition target = scanner.condition(Arguments::Variables);
    if (target.op != ConditionOp::Equals || target.literal.args.size() != 1)
        scanner.fail("a concept is a one-variable literal with \"=.\" and a value");
    return target;
}

// The length is tested first, so std::stoi sees six characters at most and cannot overflow. A
// longer text is refused even if leading zeros make it long.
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
    // No return follows, so this relies on fail throwing.
    scanner.fail("\"on\" or \"off\" expected");
}

// Reads a list such as [[poscov,max,0],[numlet,min,0.1]] and keeps its order. An empty list [] is
// allowed.
std::vector<Criterion> criterionList(StatementScanner &scanner)
{
    static const std::set<std::string> known = {"cost",   "domain", "negcov",  "numlet",
                                                "perneg", "poscov", "posiniz", "range"};
    std::vector<Criterion> result;
    scanner.expect("[");
    if (scanner.accept("]"))
        return result;
    // A comma commits the loop to another entry, so a list that ends in ",]" fails at the next
    // bracket.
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

// The kind decides what the scanner takes as arguments: variables, identifiers or modes. Whether
// the list may be empty is left to the caller: an object may have no facts, while a starting
// assertion refuses an empty list.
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

// Begins after "descriptor(" and leaves the closing ")." to parseParameter. The descriptor is
// added only after the checks, so the list holds no half-read entry.
void parseDescriptor(StatementScanner &scanner, DataFile &data, int line)
{
    Descriptor descriptor;
    descriptor.line = line;
    descriptor.literal = scanner.literal(Arguments::Variables);
    scanner.expectComma();
    // Two types stand in brackets, a single one stands bare. The count is compared with the
    // arguments below, once the whole statement has been read.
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
    // Names alone are compared, so size(X) and size(X,Y) clash. The lookup of declared descriptors
    // by name depends on this: it has room for one descriptor per name.
    for (const Descriptor &other : data.descriptors) {
        if (other.literal.name == descriptor.literal.name)
            scanner.fail("the descriptor \"" + descriptor.literal.name +
                         "\" is already declared at line " + std::to_string(other.line));
    }
    data.descriptors.push_back(descriptor);
}

// The three starting statements share their target and differ in what follows it: a number for
// NumberOfLiterals, a list of conditions for the other two. Whether the target is a listed concept
// is checked in finish.
void parseStarting(StatementScanner &scanner, DataFile &data, int line, StartKind kind)
{
    StartingAssertion start;
    start.kind = kind;
    start.line = line;
    start.target = conceptCondition(scanner);
    scanner.expect(",");
    if (kind == StartKind::NumberOfLiterals) {
        const std::string digits = scanner.integer();
        // Three characters at most keep the number below 1000 and within what std::stoi can take.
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

// Begins after "object(" and leaves the closing ")." to the caller. Facts are checked for their
// form here; checkFact compares them with the descriptors later.
DataObject parseObject(StatementScanner &scanner, std::string statement, int line)
{
    DataObject object;
    object.line = line;
    object.text = std::move(statement);
    object.id = scanner.name();
    scanner.expectComma();
    object.facts = conditionList(scanner, Arguments::Identifiers);
    for (const Condition &fact : object.facts) {
        if (fact.op != ConditionOp::Equals)
            scanner.fail("an object states its facts with \"=.\" and a value");
    }
    return object;
}

using DeclaredDescriptors = std::unordered_map<std::string, const Descriptor *>;

// What a fact must keep of the descriptor declared for it. The one table that both readings
// follow: the careful path for its message, the quick path for a plain yes or no.
struct FactRule
{
    bool (*holds)(const Descriptor &descriptor, std::size_t argCount, std::string_view value);
    std::string (*fault)(const Descriptor &descriptor); // follows the name of the fact
};

constexpr FactRule factRules[] = {
    {[](const Descriptor &d, std::size_t argCount, std::string_view) {
         return argCount == d.literal.args.size();
     },
     [](const Descriptor &d) {
         return "has the wrong number of arguments for " + d.literal.text();
     }},
    {[](const Descriptor &d, std::size_t, std::string_view value) {
         return d.kind != DescriptorKind::Numeric || isNumberText(value);
     },
     [](const Descriptor &d) { return "needs a number: " + d.literal.name + " is numeric"; }},
    {[](const Descriptor &d, std::size_t, std::string_view value) {
         return d.kind != DescriptorKind::Relation || value == "true";
     },
     [](const Descriptor &d) {
         return "needs the value true: " + d.literal.name + " is a relation";
     }},
};

// The first rule of the table that the fact breaks, or null.
const FactRule *brokenFactRule(const Descriptor &descriptor, std::size_t argCount,
                               std::string_view value)
{
    for (const FactRule &rule : factRules) {
        if (!rule.holds(descriptor, argCount, value))
            return &rule;
    }
    return nullptr;
}

// `where` names the fact in a message; it is only worked out for a fault.
template <typename Where>
void checkFact(const DataFile &data, const DeclaredDescriptors &declared, const Condition &fact,
               const Where &where, int line)
{
    auto it = declared.find(fact.literal.name);
    if (it == declared.end())
        return;
    const Descriptor &descriptor = *it->second;
    if (const FactRule *broken = brokenFactRule(descriptor, fact.literal.args.size(), fact.value))
        throw ToolError(where() + " " + broken->fault(descriptor), data.path, line);
}

// Picks the branch by the keyword together with its bracket; the branches read up to the closing
// ")." and the lines at the end check it for all of them. A setting given twice keeps the later
// value, while descriptors, starting assertions and bk facts add up.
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
        // The fact and its line go into two lists that must stay in step, since checkBackground
        // uses one index for both.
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
    // Set for an empty list as well, so that a second concept_list statement is noticed even when
    // the first held nothing.
    data.hasConceptList = true;
}

// Rethrow a scanner failure with the file and line it belongs to.
template <typename Step> void atLine(const std::string &path, int line, Step step)
{
    try {
        step();
    } catch (const ToolError &error) {
        // An error that already names its file was thrown with its own position and passes
        // unchanged.
        if (!error.file().empty())
            throw;
        throw ToolError(error.what(), path, line);
    }
}

bool isComment(std::string_view line)
{
    return !line.empty() && line[0] == '%';
}

} // namespace

namespace {

// Reads a data file line by line. Objects go to the sink when there is one, so that a large
// file is never held whole, and into the data file otherwise. The checks of facts against the
// declared descriptors and of object identifiers wait for the end of the file, so that a
// malformed statement anywhere is reported first, as the first fault of the file.
class DataFileParser
{
public:
    // The parser keeps the pointer to the sink, so the sink must outlive it. A null sink means
    // that objects are stored in the data file.
    DataFileParser(const std::string &path, const ObjectSink *sink)
        : m_sink(sink)
    {
        m_data.path = path;
    }

    // Takes the lines in file order. The order of the tests matters: an open concept list claims
    // the line first, then the first object statement switches the mode for the rest of the file,
    // and only then are blank lines and comments skipped, so that those before the objects still
    // reach headerLines.
    void line(std::string_view text, int number)
    {
        if (m_conceptLine > 0) {
            // The concept list continues up to the first ")." after it.
            m_conceptText += trimmed(text);
            // The header keeps the line untrimmed, while the joined statement does without the
            // blanks at its ends.
            m_data.headerLines.emplace_back(text);
            if (m_conceptText.find(").") != std::string::npos)
                conceptListDone();
            return;
        }
        const std::string_view statement = trimmed(text);
        // Never set back: from here on objectLine alone decides which statements are allowed.
        if (!m_inObjects && statement.starts_with("object("))
            m_inObjects = true;
        if (!m_inObjects)
            m_data.headerLines.emplace_back(text);
        if (statement.empty() || isComment(statement))
            return;
        if (m_inObjects) {
            atLine(m_data.path, number, [&] { objectLine(statement, number); });
            return;
        }
        if (statement.starts_with("concept_list(")) {
            if (m_data.hasConceptList)
                throw ToolError("a second concept_list statement", m_data.path, number);
            m_conceptText = statement;
            m_conceptLine = number;
            // A list that ends on its first line is parsed at once, and no further line is joined
            // to it.
            if (m_conceptText.find(").") != std::string::npos)
                conceptListDone();
            return;
        }
        atLine(m_data.path, number,
               [&] { parseParameter(std::string(statement), m_data, number); });
    }

    // Must come after the last line. Bk faults go before object faults, and the starting
    // assertions are checked last because they need the whole concept list. The data is moved out,
    // so the parser is spent afterwards.
    DataFile finish()
    {
        // A list still open at the end is parsed as it stands, which reports a missing end at the
        // line where the list began.
        if (m_conceptLine > 0)
            conceptListDone();
        // Covers the bk facts that no object statement came after, and the case of a file without
        // objects.
        checkBackground(m_checkedBackground);
        if (m_backgroundFault)
            throw *m_backgroundFault;
        // May put a repeated identifier in place of a fact fault that stands further down.
        checkIdentifiers();
        if (m_objectFault)
            throw *m_objectFault;
        for (const StartingAssertion &start : m_data.starts) {
            bool listed = false;
            // Compared by their written form, so the variable name counts too: play(X)=.yes and
            // play(Y)=.yes are different targets.
            for (const Condition &target : m_data.concepts)
                listed = listed || target.text() == start.target.text();
            if (!listed)
                throw ToolError("the starting assertion names " + start.target.text() +
                                    ", which is not in the concept list",
                                m_data.path, start.line);
        }
        return std::move(m_data);
    }

private:
    void conceptListDone()
    {
        const int number = m_conceptLine;
        // Cleared before the parsing, so that the next line is read as a statement of its own
        // again.
        m_conceptLine = 0;
        atLine(m_data.path, number, [&] { parseConceptList(m_conceptText, m_data); });
    }

    // Reads one statement after the switch to objects: an object, or a bk fact among them. The
    // quick path is tried first when there is a sink. After a recorded fault it is skipped, but
    // the lines are still parsed in full so that a malformed statement further down can be
    // reported.
    void objectLine(std::string_view statement, int number)
    {
        if (m_sink && !m_objectFault && !m_backgroundFault && plainObjectLine(statement, number))
            return;
        StatementScanner scanner(statement);
        // The accept only recognises the keyword; parseParameter starts again from the whole
        // statement with a scanner of its own.
        if (scanner.accept("bk(")) {
            parseParameter(std::string(statement), m_data, number);
            m_data.lateBackgroundLines.emplace_back(statement);
            return;
        }
        if (!scanner.accept("object("))
            throw ToolError("only object statements may follow the first object(: \"" +
                            std::string(statement) + "\"");
        // The text is what a copy of the file needs, and a sink makes no copy.
        DataObject object =
            parseObject(scanner, m_sink ? std::string() : std::string(statement), number);
        scanner.expect(")");
        scanner.expect(".");
        scanner.expectEnd();
        // Has to come before checkFact, since the first call fills m_declared. It also checks the
        // bk facts met since the previous object, before the sink sees this one.
        checkBackground(m_checkedBackground);
        // Recorded even when the facts turn out faulty, so that checkIdentifiers knows the whole
        // file.
        recordIdentifier(object.id, number);
        // Lines come in file order, so the first fact fault is the earliest and later ones are not
        // looked for.
        if (!m_objectFault) {
            try {
                for (const Condition &fact : object.facts)
                    checkFact(
                        m_data, m_declared, fact,
                        [&] {
                            return "the fact " + fact.text() + " of object \"" + object.id + "\"";
                        },
                        number);
            } catch (const ToolError &error) {
                // Kept rather than thrown, because a malformed statement in a later line goes
                // before it.
                m_objectFault = error;
            }
        }
        // A faulty file ends in an error: what the sink has been given stays sound.
        if (m_objectFault || m_backgroundFault)
            return;
        if (!m_sink) {
            m_data.objects.push_back(std::move(object));
            return;
        }
        // The list is used again for each object to save allocations. Its views point into the
        // local object, so they end with this call.
        m_factViews.clear();
        for (const Condition &fact : object.facts)
            m_factViews.push_back(factView(fact));
        (*m_sink)(m_data, ObjectView{object.id, m_factViews, number});
    }

    // The common object statement, read into views and checked without building its facts.
    // False, with nothing recorded, when the careful reading must decide.
    bool plainObjectLine(std::string_view statement, int number)
    {
        std::string_view id;
        // The views point into the statement, and so into the line being read.
        if (!scanPlainObject(statement, id, m_factViews))
            return false;
        checkBackground(m_checkedBackground);
        // The caller then reads the line again the careful way, which records the identifier and
        // gives the sink nothing.
        if (m_backgroundFault)
            return false;
        for (std::size_t i = 0; i < m_factViews.size(); ++i) {
            // No message is made here: the careful path meets the same fact again and words the
            // fault.
            if (!factHolds(m_factViews[i], i))
                return false;
        }
        // Only now is the object accepted. An earlier record would enter the identifier twice when
        // the careful path takes over.
        recordIdentifier(id, number);
        (*m_sink)(m_data, ObjectView{id, m_factViews, number});
        return true;
    }

    // The fact rules and the reserved endings, without a message: the declared descriptor of
    // the fact at each position is kept, since most objects state their facts in the same
    // order.
    bool factHolds(const FactView &fact, std::size_t position)
    {
        if (position >= m_positionNames.size()) {
            m_positionNames.resize(position + 1);
            m_positionDescriptors.resize(position + 1, nullptr);
        }
        if (!sameText(m_positionNames[position], fact.name)) {
            // A name is checked for a reserved ending once, when it is new at its position.
            if (!reservedEnding(fact.name).empty())
                return false;
            m_positionNames[position] = fact.name;
            const auto it = m_declared.find(m_positionNames[position]);
            m_positionDescriptors[position] = it == m_declared.end() ? nullptr : it->second;
        }
        const Descriptor *descriptor = m_positionDescriptors[position];
        if (!descriptor)
            return true;
        return !brokenFactRule(*descriptor, fact.argCount, fact.value);
    }

    void recordIdentifier(std::string_view id, int number)
    {
        // Taken before the identifier is appended, so the entry is where it starts. For "a1" and
        // "b22" the entries are 0 and 2.
        m_idEnds.push_back(std::uint32_t(m_ids.size()));
        m_ids += id;
        m_idLines.push_back(number);
    }

    // The bk facts from `from` on; the first fault is kept for the end of the file.
    void checkBackground(std::size_t &from)
    {
        // Descriptors are declared before the first object and before the end.
        if (m_declared.empty()) {
            // The pointers stay good because the list no longer grows: after the first object only
            // bk facts are accepted besides objects.
            for (const Descriptor &descriptor : m_data.descriptors)
                m_declared[descriptor.literal.name] = &descriptor;
        }
        // The caller's counter is moved along, so a fact is checked once however often this is
        // called. After a fault the remaining facts are passed over.
        for (; from < m_data.background.size(); ++from) {
            if (m_backgroundFault)
                continue;
            try {
                const Condition &fact = m_data.background[from];
                checkFact(
                    m_data, m_declared, fact, [&] { return "the bk fact " + fact.text(); },
                    m_data.backgroundLines[from]);
            } catch (const ToolError &error) {
                m_backgroundFault = error;
            }
        }
    }

    // An identifier ends where the next one starts, and the last one at the end of m_ids. With
    // "a1b22" and the entries 0 and 2, object 0 is "a1" and object 1 is "b22". The view is good
    // until m_ids grows.
    std::string_view idOf(std::size_t object) const
    {
        const std::size_t end = object + 1 < m_idEnds.size() ? m_idEnds[object + 1] : m_ids.size();
        return std::string_view(m_ids).substr(m_idEnds[object], end - m_idEnds[object]);
    }

    // An identifier defined twice: the earliest second definition, unless a fact fault comes
    // before it.
    void checkIdentifiers()
    {
        // Sorts positions rather than the identifiers themselves, which brings equal ones together
        // and leaves m_ids as it is.
        std::vector<std::uint32_t> order(m_idEnds.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = std::uint32_t(i);
        // Stable, so equal identifiers keep their file order and the first of a run is the first
        // definition.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return idOf(a) < idOf(b); });
        // The size of the list stands for "no repeat found".
        std::size_t again = order.size();
        std::size_t first = 0;
        for (std::size_t i = 1; i < order.size(); ++i) {
            if (idOf(order[i]) != idOf(order[i - 1]))
                continue;
            std::size_t earliest = i - 1;
            while (earliest > 0 && idOf(order[earliest - 1]) == idOf(order[i]))
                --earliest;
            // Runs come in the order of the names, not of the file, so the smallest position has
            // to be looked for. For the identifiers a, b, b, a the order is 0, 3, 1, 2: the repeat
            // of a gives 3, then the repeat of b gives 2, and object 2 is reported as first
            // defined by object 1.
            if (again == order.size() || order[i] < again) {
                again = order[i];
                first = order[earliest];
            }
        }
        if (again == order.size())
            return;
        const int line = m_idLines[again];
        // A fact fault on an earlier line stays; one on the same line or later gives way to the
        // repeated identifier.
        if (m_objectFault && m_objectFault->line() < line)
            return;
        m_objectFault =
            ToolError("the object \"" + std::string(idOf(again)) +
                          "\" is already defined at line " + std::to_string(m_idLines[first]),
                      m_data.path, line);
    }

    DataFile m_data;
    const ObjectSink *m_sink = nullptr;
    bool m_inObjects = false;
    // The trimmed lines of an open concept list, joined without a separator.
    std::string m_conceptText;
    int m_conceptLine = 0; // while a concept list continues over further lines
    // Points into m_data.descriptors by name; filled by the first checkBackground that finds
    // descriptors.
    DeclaredDescriptors m_declared;
    // How many bk facts have been checked so far.
    std::size_t m_checkedBackground = 0;
    std::optional<ToolError> m_backgroundFault;
    // The first fault found in an object, held back until finish.
    std::optional<ToolError> m_objectFault;
    // Every object's identifier, one after the other, for the check of the end.
    std::string m_ids;
    // Where each identifier starts in m_ids; idOf works out the end.
    std::vector<std::uint32_t> m_idEnds;
    // The line of each object, by the same index as m_idEnds.
    std::vector<int> m_idLines;
    std::vector<FactView> m_factViews; // of the object being handed on
    // The fact name last met at each position of an object, and its declaration if any.
    std::vector<std::string> m_positionNames;
    std::vector<const Descriptor *> m_positionDescriptors;
};

// Closes the file however the reading ends.
class InputFile
{
public:
    explicit InputFile(const std::string &path)
        : m_path(path)
        , m_fd(::open(path.c_str(), O_RDONLY))
    {
        // A constructor that throws is not followed by the destructor, so no invalid descriptor
        // gets closed.
        if (m_fd < 0)
            throw ToolError("cannot open the file \"" + path + "\": " + std::strerror(errno));
    }
    ~InputFile() { ::close(m_fd); }
    // A copy would close the same descriptor a second time.
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // The next block of the file; 0 at its end.
    std::size_t read(char *buffer, std::size_t size)
    {
        for (;;) {
            // May return less than asked for; callers go on until they get 0.
            const ssize_t got = ::read(m_fd, buffer, size);
            if (got >= 0)
                return std::size_t(got);
            // A call interrupted by a signal has read nothing and is repeated.
            if (errno != EINTR)
                throw ToolError("cannot read the file \"" + m_path + "\": " + std::strerror(errno));
        }
    }

private:
    std::string m_path;
    int m_fd = -1;
};

} // namespace

// Large enough that a read costs little against the parsing of its lines, small enough to stay
// in the processor's cache while they are parsed.
constexpr std::size_t readBlockSize = 1 << 16;

// POSIX calls rather than a stream: a stream's buffer reports a failed read, such as that of a
// directory, as the end of the file, and the tool would go on with an empty text.
std::string readWholeFile(const std::string &path)
{
    InputFile file(path);
    std::string content;
    char block[65536];
    while (const std::size_t got = file.read(block, sizeof block))
        content.append(block, got);
    return content;
}

// Has no sink, so the objects, with their texts, end up in the result.
DataFile parseDataFile(const std::string &text, const std::string &path)
{
    DataFileParser parser(path, nullptr);
    for (const SourceLine &line : splitLines(text))
        parser.line(line.text, line.number);
    return parser.finish();
}

DataFile readDataFile(const std::string &path)
{
    return parseDataFile(readWholeFile(path), path);
}

// Cuts the file into lines block by block, with the same rules as splitLines. What is held at a
// time is one block and a line carried over, besides what the parser itself records.
DataFile readDataFile(const std::string &path, const ObjectSink &sink)
{
    DataFileParser parser(path, &sink);
    InputFile file(path);
    std::vector<char> block(readBlockSize);
    std::string pending; // a line that began in an earlier block
    int number = 1;
    auto lineDone = [&](std::string_view line) {
        // Removed from the complete line, so a CR LF that falls across two blocks is handled as
        // well.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        parser.line(line, number++);
    };
    while (const std::size_t got = file.read(block.data(), block.size())) {
        const std::string_view text(block.data(), got);
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos;
             start = end + 1) {
            // A line that lies whole within the block is passed on as a view, without a copy.
            if (pending.empty()) {
                lineDone(text.substr(start, end - start));
                continue;
            }
            // The blocks "ab\ncd" and "ef\n" give the line "ab", leave "cd" pending and then give
            // "cdef".
            pending.append(text.substr(start, end - start));
            lineDone(pending);
            pending.clear();
        }
        // Adds nothing when the block ends in LF, so the next line starts with an empty pending
        // text.
        pending.append(text.substr(start));
    }
    // Left over when the file does not end in LF: the last line, which lineDone has not seen.
    if (pending.ends_with('\r'))
        pending.pop_back();
    if (!pending.empty())
        parser.line(pending, number);
    return parser.finish();
}

namespace {

// "% covers 4 positive and 0 negative training examples"
bool readRuleCounts(const std::string &comment, int &positives, int &negatives)
{
    // Two means that both numbers were read. The text after the second number is not compared.
    return std::sscanf(comment.c_str(), "%% covers %d positive and %d negative", &positives,
                       &negatives) == 2;
}

// "% distribution play(X): yes 9, no 5"
bool readDistribution(const std::string &comment, ClassDistribution &distribution)
{
    const std::string prefix = "% distribution ";
    if (comment.rfind(prefix, 0) != 0)
        return false;
    // The first ": " parts the descriptor from its counts. In the example above they are "play(X)"
    // and "yes 9, no 5".
    const std::size_t colon = comment.find(": ", prefix.size());
    if (colon == std::string::npos)
        return false;
    distribution.descriptor = comment.substr(prefix.size(), colon - prefix.size());
    std::istringstream items(comment.substr(colon + 2));
    std::string item;
    while (std::getline(items, item, ',')) {
        std::istringstream words(item);
        ValueCount count;
        // The extraction skips the blank that is left at the front of " no 5". A pair that cannot
        // be read makes the result false, and the caller then drops the whole distribution.
        if (!(words >> count.value >> count.count))
            return false;
        distribution.counts.push_back(count);
    }
    return true;
}

// "% concept play(X)=.yes: 2 rules, 8 of 9 positives covered"
bool readCoverage(const std::string &comment, ConceptCoverage &coverage)
{
    const std::string prefix = "% concept ";
    const std::size_t colon = comment.find(": ", prefix.size());
    if (comment.rfind(prefix, 0) != 0 || colon == std::string::npos)
        return false;
    int rules = 0;
    if (std::sscanf(comment.c_str() + colon, ": %d rules, %d of %d positives covered", &rules,
                    &coverage.covered, &coverage.positives) != 3)
        return false;
    coverage.target = comment.substr(prefix.size(), colon - prefix.size());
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
    // The word "true" stands for a rule without conditions and leaves the body empty.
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

namespace {

// Reads every rule statement; a statement that cannot be read goes to onFault, which either
// throws or lets the reading go on with the next statement.
template <typename OnFault>
RuleFile readRules(const std::string &text, const std::string &path, const OnFault &onFault)
{
    RuleFile file;
    file.path = path;
    const std::vector<SourceLine> lines = splitLines(text);
    int positives = -1;
    int negatives = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string statement(trimmed(lines[i].text));
        const int number = lines[i].number;
        if (statement.empty())
            continue;
        if (isComment(statement)) {
            ClassDistribution distribution;
            ConceptCoverage coverage;
            if (readRuleCounts(statement, positives, negatives))
                continue;
            if (readDistribution(statement, distribution))
                file.distributions.push_back(distribution);
            else if (readCoverage(statement, coverage))
                file.coverages.push_back(coverage);
            continue;
        }
        // A rule may stand on one line or put its body on the next line.
        if (statement.find(":-") == std::string::npos && i + 1 < lines.size() &&
            trimmed(lines[i + 1].text).rfind(":-", 0) == 0) {
            ++i;
            statement += ' ';
            statement += trimmed(lines[i].text);
        }
        try {
            atLine(path, number, [&] {
                Rule rule = parseRule(statement);
                rule.line = number;
                rule.positives = positives;
                rule.negatives = negatives;
                file.rules.push_back(std::move(rule));
            });
        } catch (const ToolError &error) {
            onFault(error);
        }
        positives = negatives = -1;
    }
    return file;
}

} // namespace

RuleFile parseRuleFile(const std::string &text, const std::string &path)
{
    return readRules(text, path, [](const ToolError &error) { throw error; });
}

RuleFile parseRuleFile(const std::string &text, const std::string &path,
                       std::vector<ToolError> &faults)
{
    return readRules(text, path, [&](const ToolError &error) { faults.push_back(error); });
}

RuleFile readRuleFile(const std::string &path)
{
    return parseRuleFile(readWholeFile(path), path);
}

} // namespace tools
