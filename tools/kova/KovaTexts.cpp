/*
 * Holds the program's texts about itself: the version, the long description of learning and
 * recognition, and the command summary. The first and last are constant literals, while the
 * description is put together on each call, taking the criteria definitions from
 * criteriaDefinitions() and the default criteria lists from RuleLearner, so those parts follow the
 * code. The rest is typed prose that repeats numbers held elsewhere, and nothing at compile time
 * ties the two together. A change to the learner's limits or defaults therefore needs a matching
 * edit here. The functions share no state and can be called in any order.
 */
#include "KovaTexts.h"

#include "Criteria.h"
#include "Notation.h"
#include "RuleLearner.h"

namespace kova {

// Returns the bare name and number, without a line end, because callers build it into longer
// lines: runLearning appends " learning process" to it for the opening line of the report, and
// ruleFileText puts it into the first comment of the rule file. A line break added here would
// split that % comment and leave its tail on a line of its own, outside the comment.
std::string versionText()
{
    // infoText() spells the same name and number in its own first line instead of calling this
    // function, so a new version number has to be entered in both places for the two commands to
    // agree.
    return "KOVA 1.0";
}

// Builds the text in one expression: neighbouring literals are joined by the compiler, and the +
// signs stand only where a computed string goes in. Each + needs a std::string on one side, since
// two plain literals cannot be added; criteriaDefinitions() supplies the first one, and from there
// on the left side is a std::string already. Prose can be added inside a literal block freely, but
// a new computed piece needs a + before and after it. Lines end in \r\n, as in the rule file,
// while usageText() uses \n alone.
std::string infoText()
{
    using tools::criteriaText;
    // Some figures in this prose mirror constants: 3.84 is significance and the 4 held-out
    // examples that decide on a new split are thinEvidence, both in LearnerMath.h; the 48 bounds
    // are maxThresholds in NumericCuts.cpp. The formulas can be checked by hand. With tolerance
    // 0.2 and values 10, 9 and 4, the best being 10, the margin is 0.2 x 6 = 1.2, so 10 and 9
    // stay. One condition out of C = 4 takes (2 x 1 + 2 + 3 x 0.415) / 2, about 2.6 bits. A rule
    // with p = 8 and n = 0 has Laplace accuracy 9/10.
    return "KOVA 1.0, a rule learner\r\n"
           "\r\n"
           "KOVA learns, for each concept of a data file's concept list, a set of rules that\r\n"
           "tell the concept's objects from the others, and applies learned rules to the "
           "objects\r\n"
           "of another file.\r\n"
           "\r\n"
           "Commands (started by Ondrel; P is the port, 2702 when left out):\r\n"
           "  kova.exe server [P] version            the version text\r\n"
           "  kova.exe server [P] info               this text\r\n"
           "  kova.exe server [P] learn DATA         learn from DATA.dat; writes DATA.out and "
           "DATA.rul\r\n"
           "  kova.exe server [P] recognum DATA RULES  apply RULES.rul to DATA.dat; writes "
           "DATA.rec\r\n"
           "\r\n"
           "Learning. For the concept d(X)=.v the examples are the objects with a d fact; the\r\n"
           "positives are those whose value is v, the negatives the others. Rules are learned\r\n"
           "one at a time (sequential covering): each rule is the best one a beam search finds,\r\n"
           "the positives it covers are set aside, and the next rule is sought for the rest.\r\n"
           "\r\n"
           "The search for one rule starts from the rule without conditions and adds one\r\n"
           "condition per step: d(V)=.value for a nominal descriptor, d(V) in LOW..HIGH for a\r\n"
           "numeric one (bounds halfway between neighbouring values of the examples the rule\r\n"
           "covers; on a related part, at most 48 bounds between the values of all objects),\r\n"
           "and r(V,W)=.true for a relation, where W is a new variable for a related part\r\n"
           "(offered together with one condition on that part). A candidate is accepted\r\n"
           "(complete) when it covers an uncovered positive and, with consistent(1), no\r\n"
           "negative; with consistent(0), when it covers positives in a higher share than the\r\n"
           "examples left and its likelihood ratio statistic is at least 3.84 (95 %\r\n"
           "significance). Accepted candidates form the star, which keeps the maxstar best by\r\n"
           "best_lef. The max_ps best of the candidates that may still improve (they cover\r\n"
           "negatives), ranked by ps_lef, are refined at the next step. The search ends when\r\n"
           "no partial candidate is left, when a step adds no better candidate to the star, or\r\n"
           "when the star is full and no partial candidate covers more new positives than its\r\n"
           "best.\r\n"
           "\r\n"
           "With consistent(1) the star's best rule is learned, and learning goes on until\r\n"
           "every positive is covered. When no rule is found, the search is repeated around one\r\n"
           "uncovered positive, using only conditions that hold for it; if that fails too, that\r\n"
           "positive stays uncovered.\r\n"
           "\r\n"
           "With consistent(0) noise must not become rules. Before each rule's search a third\r\n"
           "of the uncovered positives and of the negatives, drawn the same way on every run,\r\n"
           "is held out; the search and its criteria count only the other two thirds. Each\r\n"
           "rule of the star is then pruned: conditions are dropped one at a time, each time\r\n"
           "the one whose loss leaves the rule best on the held-out examples (a condition on\r\n"
           "a related part only from the end, never one of a starting clause or literal the\r\n"
           "rule grew from), while the rule gets no worse there. A rule's\r\n"
           "worth on the held-out examples is p - b x (p + n), p\r\n"
           "and n the positives and negatives it covers and b the larger of 1/2 and the share\r\n"
           "of positives among them. The pruned rule of most worth is learned if it beats a\r\n"
           "guess there, p - g x (p + n) > 0, g the larger of the share of positives among\r\n"
           "them and the share of the most frequent value among all the examples, at most 1/2,\r\n"
           "and, on all the examples, it still covers positives in a higher share than the\r\n"
           "examples left with a likelihood ratio of at least 3.84. Where fewer than 4\r\n"
           "positives are held out, a rule that covers at least one of them and does as well\r\n"
           "as the guess, p - g x (p + n) = 0, passes too. Where 8 or more are held out, a\r\n"
           "rule that covers a single held-out example passes only when the bits it saves in\r\n"
           "pointing out mistakes (below) are more than twice the bits of its conditions.\r\n"
           "Otherwise, or when no rule is found, learning of the concept ends and the\r\n"
           "positives left stay uncovered; but when no rule was found, or the rule covered\r\n"
           "fewer than 4 held-out examples, a new split is drawn first, up to 3 splits in a\r\n"
           "row. Learning of the concept also ends when fewer than 2 positives are left.\r\n"
           "\r\n"
           "Either way, a rule is left out of the concept's rules when another of them covers\r\n"
           "every object it covers (each of the other's conditions follows from one of its\r\n"
           "own), unless it grew from a starting clause or literal.\r\n"
           "\r\n"
           "With consistent(0), once a concept's rules are learned, each rule after the first\r\n"
           "(and after one grown from a starting assertion) is left out, the last first, when\r\n"
           "it takes more bits to state than it saves in pointing out mistakes, and the rules\r\n"
           "are weighed again until none is left out. A rule of k conditions, of the C\r\n"
           "conditions there are (the values of each nominal descriptor, two per observed\r\n"
           "value of a numeric one, one per relation), takes\r\n"
           "(2 log2(k + 1) + k log2(C / k) + (C - k) log2(C / (C - k))) / 2 bits; the mistakes\r\n"
           "of a concept's rules take log2 of (covered examples choose negatives among them)\r\n"
           "plus log2 of (examples not covered choose positives among them).\r\n"
           "\r\n"
           "Criteria (best_lef and ps_lef):\r\n" +
           criteriaDefinitions() +
           "A list applies lexicographically: of the candidates, those whose value on the first\r\n"
           "criterion is within tolerance x (largest - smallest value) of the best are kept,\r\n"
           "the next criterion applies to them, and so on; of the survivors the first\r\n"
           "generated wins.\r\n"
           "\r\n"
           "Parameters when absent: maxstar(5), consistent(1), max_ps(15), recursion(on),\r\n"
           "verbosity all on. Criteria when best_lef or ps_lef is absent:\r\n"
           "  best_lef with consistent(1): " +
           criteriaText(RuleLearner::defaultBestLef(true)) +
           "\r\n"
           "  best_lef with consistent(0): " +
           criteriaText(RuleLearner::defaultBestLef(false)) +
           "\r\n"
           "  ps_lef: " +
           criteriaText(RuleLearner::defaultPsLef(true)) +
           "\r\n"
           "\r\n"
           "recursion(on) lets a rule test a concept's descriptor on a related part, never\r\n"
           "on the head's own variable. Starting assertions seed the search of their concept:\r\n"
           "starting_number_of_literals sets the least number of conditions of its rules,\r\n"
           "starting_literal makes the first step of the first rule's search start from the\r\n"
           "given conditions, starting_clause makes that search start from the given body. If\r\n"
           "the seeded search finds no rule, that rule is searched again from every condition.\r\n"
           "\r\n"
           "Verbosity flags, in order: Objects (the objects read), Examples (each concept's\r\n"
           "positives and negatives), Clause selection (the star and the rule chosen from it),\r\n"
           "Generated clauses (the candidates of each step, the first 20 in the report and a\r\n"
           "count on the stream), Clauses consistent and range restricted (the accepted\r\n"
           "candidates of each step). The rules learned, the progress and the\r\n"
           "\"Learned concept:\" lines are always shown.\r\n"
           "\r\n"
           "Recognition. Each object gets, for each concept descriptor, the value of the\r\n"
           "concept whose covering rule has the best Laplace accuracy (p+1)/(p+n+2) on the\r\n"
           "training examples. For an object no rule covers, each rule scores the share of its\r\n"
           "conditions that hold times its Laplace accuracy; the best rule's value is taken\r\n"
           "when that score beats the training share of the fallback value, which is the most\r\n"
           "frequent training value that has no rules, or else the most frequent one. The\r\n"
           "report lists, per concept, every object's given and predicted value, the\r\n"
           "confusion counts and the accuracy.\r\n";
}

// Summarises the command line with plain \n line ends and lists the same four commands as the info
// text, so a command added or renamed has to be changed in both. The square brackets mark PORT as
// optional, and its default of 2702 is also stated in infoText().
std::string usageText()
{
    // Names go in without extensions because runLearning appends them itself: learn with DATA
    // given as cars reads cars.dat and writes cars.rul and cars.out, whereas cars.dat would make
    // it look for cars.dat.dat.
    return "usage: kova.exe server [PORT] version\n"
           "       kova.exe server [PORT] info\n"
           "       kova.exe server [PORT] learn DATA\n"
           "       kova.exe server [PORT] recognum DATA RULES\n"
           "DATA and RULES are file names without their extensions (.dat, .rul).\n"
           "PORT is the front end's port on 127.0.0.1, 2702 when left out.\n";
}

} // namespace kova
