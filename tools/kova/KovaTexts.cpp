#include "KovaTexts.h"

#include "Criteria.h"
#include "Notation.h"
#include "RuleLearner.h"

namespace kova {

std::string versionText()
{
    return "KOVA 1.0";
}

std::string infoText()
{
    using tools::criteriaText;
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
           "the positives it covers are set aside, and the next rule is sought for the rest,\r\n"
           "until every positive is covered or no acceptable rule covers any of them.\r\n"
           "\r\n"
           "The search for one rule starts from the rule without conditions and adds one\r\n"
           "condition per step: d(V)=.value for a nominal descriptor, d(V) in LOW..HIGH for a\r\n"
           "numeric one (bounds halfway between observed values), and r(V,W)=.true for a\r\n"
           "relation, where W is a new variable for a related part (offered together with one\r\n"
           "condition on that part). A candidate is accepted (complete) when it covers an\r\n"
           "uncovered positive and, with consistent(1), no negative; with consistent(0), when\r\n"
           "it covers positives in a higher share than the examples left and its likelihood\r\n"
           "ratio statistic is at least 3.84 (95 % significance). Accepted candidates form the\r\n"
           "star, which keeps the maxstar best by best_lef. The max_ps best of the candidates\r\n"
           "that may still improve (they cover negatives), ranked by ps_lef, are refined at the\r\n"
           "next step. The search ends when no partial candidate is left, when a step adds no\r\n"
           "better candidate to the star, or when the star is full and no partial candidate\r\n"
           "covers more new positives than its best; the star's best rule is learned. When\r\n"
           "no rule is found, the search is repeated around one uncovered positive, using only\r\n"
           "conditions that hold for it; if that fails too, that positive stays uncovered.\r\n"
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

std::string usageText()
{
    return "usage: kova.exe server [PORT] version\n"
           "       kova.exe server [PORT] info\n"
           "       kova.exe server [PORT] learn DATA\n"
           "       kova.exe server [PORT] recognum DATA RULES\n"
           "DATA and RULES are file names without their extensions (.dat, .rul).\n"
           "PORT is the front end's port on 127.0.0.1, 2702 when left out.\n";
}

} // namespace kova
