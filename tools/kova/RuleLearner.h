#pragma once

#include "Bitset.h"
#include "CompiledRule.h"
#include "Criteria.h"
#include "KeySet.h"
#include "Notation.h"
#include "SignificanceMemo.h"
#include "TallyCache.h"
#include "World.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {
class ReportWriter;
}

namespace kova {

using tools::ReportWriter;

struct LearnedRule
{
    CompiledRule rule;
    int positives = 0; // of all the target's positives
    int negatives = 0;
    std::size_t number = 0; // as the stream and the report named it when it was learned
};

struct ConceptResult
{
    tools::Condition target;
    int positives = 0;
    int negatives = 0;
    int covered = 0;
    std::vector<LearnedRule> rules;
};

// Sequential covering with a beam search for each rule; see the "info" text for the whole
// method.
class RuleLearner
{
public:
    RuleLearner(const World &world, const tools::DataFile &data, ReportWriter &out);

    ConceptResult learn(const tools::Condition &target);

    static std::vector<tools::Criterion> defaultBestLef(bool consistent);
    static std::vector<tools::Criterion> defaultPsLef(bool consistent);

private:
    struct Candidate
    {
        CompiledRule rule;
        std::vector<int> varTypes;
        std::vector<int> varDepth;
        Bitset cover;          // over all the target's examples
        std::uint64_t key = 0; // the same for the same conditions in any order
        int poscov = 0;
        int posiniz = 0;
        int negcov = 0;
        CriterionValues values{};
    };

    // A refinement of a beam candidate, counted and ranked before it is built: most are
    // dropped, and building one copies its parent.
    // A step makes many thousands: the fields are in an order that leaves no gaps.
    struct Proposal
    {
        CompiledCondition condition;
        std::uint64_t key = 0;
        CriterionValues values{};
        int parent = -1;
        int replaced = -1; // the parent's condition that the new one narrows
        int built = -1;    // refinements through a related part are built at once
        int poscov = 0;
        int posiniz = 0;
        int negcov = 0;
    };

    struct DescriptorDomain
    {
        std::vector<int> symbols;
        std::vector<std::uint64_t> symbolKeys; // conditionKey of "= symbol" on the head
        std::vector<double> sortedValues;
        std::vector<double> thresholds; // for conditions on related parts
        double low = 0;
        double high = 0;
        // Over the current target's examples, for conditions on the head's variable.
        std::vector<Bitset> symbolBits;
        int codeColumn = -1; // in the row store, for nominal descriptors of few values
        std::size_t tallyOffset = 0;
        std::vector<double> numbers;    // per example, NaN when it has none
        std::vector<int> sortedByValue; // the examples with a number, by increasing value
        // A numeric descriptor of few values among the examples: those values, increasing, and
        // the examples of each, counted a word at a time rather than an example at a time.
        std::vector<double> fewValues;
        std::vector<Bitset> fewValueBits;
    };

    // The examples a search counts: with consistent(0) the growing part of the split.
    struct Search
    {
        Bitset uncovered; // positives no earlier rule covers (poscov)
        Bitset positives; // posiniz
        Bitset negatives;
        int uncoveredCount = 0;
        int negativeCount = 0;
        int seed = -1;
        int minLiterals = 0;
        std::vector<Candidate> start; // empty: every condition
        bool startIsClause = false;
    };

    // The split of one rule's search into examples to grow the rule on and held-out ones to
    // prune it and judge it by.
    struct Split
    {
        Bitset grow;
        bool heldOut = false;
    };

    // Examples counted per set: uncovered positives, positives, negatives.
    struct Tally
    {
        int poscov = 0;
        int posiniz = 0;
        int negcov = 0;
    };

    // A numeric cut counted, waiting for its rule's key to be looked up.
    struct CutOffer
    {
        double low;
        double high;
        std::uint64_t key;
        Tally counts;
    };

    // The sums the criteria are means of.
    struct Shares
    {
        double cost = 0;
        double domain = 0;
        double range = 0;
        int ranges = 0;
        int literals = 0;
    };

    struct ValuePoint
    {
        double value;
        Tally counts;
    };

    // One search step's refinements, counted but not yet built.
    struct StepPool
    {
        std::vector<Proposal> proposals;
        std::vector<Candidate> built;
        KeySet *seen = nullptr;
        std::size_t generated = 0;
        // When a parent covers few examples, its refinements are counted over those alone:
        // the examples the search counts, each with its sets (1 uncovered, 2 positive, 4
        // negative), and for each value of each coded descriptor the uncovered, the other
        // positive and the negative examples among them (`tallied`, also when kept from an
        // earlier search in `cache`).
        bool sparse = false;
        bool tallied = false;
        std::vector<std::uint32_t> rows;
        std::vector<std::uint8_t> tags;
        Tallies tallies;
        Tallies groupTallies;
        TallyCache *cache = nullptr;
        std::vector<std::size_t> offsets;      // of the coded descriptors' tallies
        bool numericRows = false;              // numeric cuts need the rows of a sparse parent
        std::vector<std::uint8_t> exampleTags; // of a parent that is not sparse, per example
        // Buffers of the numeric cuts, kept for their room.
        std::vector<ValuePoint> points;
        std::vector<CutOffer> cuts;
        std::vector<double> columns; // of the ranking, criterion by criterion

        // Whether the rule is new to this search; counts it as generated either way.
        bool fresh(std::uint64_t key)
        {
            ++generated;
            return seen->insert(key);
        }
    };

    void prepareDomains();
    void prepareExamples(const tools::Condition &target);
    void indexExamples();
    void indexFewValues(DescriptorDomain &domain) const;
    bool typeMatches(int descriptorType, int varType) const;
    bool isConceptDescriptor(int descriptor) const;

    Candidate emptyCandidate() const;
    void refine(const Candidate &parent, int parentIndex, const Search &search,
                StepPool &pool) const;
    void gatherCovered(const Candidate &parent, const Search &search, StepPool &pool) const;
    void gatherRows(const Candidate &parent, const Search &search, bool tally,
                    StepPool &pool) const;
    void tallyByBits(const Candidate &parent, const Search &search, StepPool &pool) const;
    void tagExamples(const Candidate &parent, const Search &search, StepPool &pool) const;
    void preparePool(StepPool &pool, KeySet &seen);
    void groupCodes();
    void tallyGroups(const StepPool &pool, const Tallies &groupTallies, Tallies &tallies) const;
    void proposeNominal(const Candidate &parent, int parentIndex, int descriptor,
                        const Search &search, StepPool &pool) const;
    void proposeNumeric(const Candidate &parent, int parentIndex, int descriptor, int existing,
                        const Search &search, StepPool &pool) const;
    void addAttributeRefinements(const Candidate &parent, int var, int descriptor,
                                 std::vector<Candidate> &out) const;
    void addRelationRefinements(const Candidate &parent, int var, int descriptor,
                                const Search &search, std::vector<Candidate> &out) const;
    Candidate extended(const Candidate &parent, const CompiledCondition &condition,
                       int replaced) const;
    void offerBuilt(Candidate candidate, const Search &search, StepPool &pool) const;
    Candidate build(const Proposal &proposal, const std::vector<Candidate> &parents,
                    const std::vector<Candidate> &built) const;
    Bitset conditionBits(const CompiledCondition &condition) const;
    Bitset coverOf(const CompiledRule &rule) const;
    void score(Candidate &candidate, const Search &search) const;
    CriterionValues valuesOf(const Candidate &parent, const CompiledCondition *added, int replaced,
                             int poscov, int posiniz, int negcov) const;
    Shares sharesOf(const Candidate &parent, const CompiledCondition *added, int replaced) const;
    static CriterionValues valuesFrom(const Shares &shares, int poscov, int posiniz, int negcov);
    // The values that depend on the counts alone.
    static void setCountValues(CriterionValues &values, int poscov, int posiniz, int negcov);
    bool accepted(int conditions, int poscov, int negcov, const Search &search);
    bool improvable(int conditions, int poscov, int negcov, const Search &search) const;
    std::string newVarName(const Candidate &parent, int relation) const;
    std::string candidateLine(const Candidate &candidate) const;
    bool findRule(const Search &search, std::vector<Candidate> &star);
    Split splitFor(const Bitset &uncovered);
    Search searchOn(const Bitset &uncovered, const Bitset &within) const;
    double pruned(Candidate &rule, const Bitset &positives, const Bitset &negatives,
                  const Bitset &uncovered, double base, int minLiterals, std::size_t kept, int &p,
                  int &n) const;
    bool pruneAndJudge(std::vector<Candidate> &star, const Bitset &uncovered, const Split &split,
                       int minLiterals, std::size_t kept, Candidate &chosen, int &evidence);
    Candidate withoutCondition(const Candidate &rule, std::size_t index) const;
    Candidate withRangeOpened(const Candidate &rule, std::size_t index, bool openLow) const;
    void openIdleBounds(Candidate &rule, std::size_t kept) const;
    void countOnAll(Candidate &candidate, const Bitset &uncovered) const;
    void dropRulesWithinOthers(ConceptResult &result, std::size_t seeded) const;
    void dropCostlyRules(ConceptResult &result, std::size_t seeded) const;
    double ruleBits(std::size_t conditions) const;
    double exceptionBits(const std::vector<Bitset> &covers, std::size_t leftOut) const;
    std::vector<Candidate> startingCandidates(const tools::Condition &target, bool &isClause,
                                              int &minLiterals) const;
    Candidate fromStartingConditions(const std::vector<tools::Condition> &conditions,
                                     int line) const;

    const World &m_world;
    const tools::DataFile &m_data;
    ReportWriter &m_out;
    std::vector<tools::Criterion> m_bestLef;
    std::vector<tools::Criterion> m_psLef;
    std::vector<DescriptorDomain> m_domains;
    std::vector<int> m_conceptDescriptors;

    // The current target.
    tools::Condition m_concept;
    std::vector<int> m_examples; // object indexes
    Bitset m_positive;
    Bitset m_negative;
    // The row store: per example, the value codes (index + 1, 0 for none) of the nominal
    // descriptors with fewer than 255 values, side by side.
    std::vector<std::uint8_t> m_rowCodes;
    std::size_t m_codedColumns = 0;
    std::size_t m_tallySize = 0;
    // The coded descriptors a few at a time: per example and group one code stands for the
    // values of all the group's descriptors, so that one increment counts several of them.
    struct CodeGroup
    {
        std::size_t firstColumn = 0;
        std::size_t columns = 0;
        std::size_t offset = 0; // of its combined codes among all groups'
        std::size_t size = 0;
    };
    static constexpr std::size_t maxGroupColumns = 6;
    static constexpr std::size_t maxFewValues = 64;
    std::vector<CodeGroup> m_codeGroups;     // empty: every descriptor counted alone
    std::vector<std::uint16_t> m_groupCodes; // per example, per group offset + combined code
    std::vector<std::uint8_t> m_groupValues; // per combined code, its columns' codes
    std::size_t m_groupTallySize = 0;
    int m_indexedHead = -2; // the descriptor whose examples the store holds
    int m_maxVars = 4;
    int m_maxDepth = 12;
    KeySet m_seen;                   // the rules one search has met
    SignificanceMemo m_significance; // of the search under way
    StepPool m_pool;
    TallyCache m_tallyCache;     // with consistent(1): every search counts every example
    std::uint64_t m_random = 0;  // the split's shuffle, the same on every run
    double m_guessShare = 0.5;   // how often the most frequent value is right, at most half
    bool m_sharesRanked = false; // a criterion ranks by domain or range
    // With consistent(0): the target's value is that of most examples, the value recognition
    // gives an object no rule covers.
    bool m_majority = false;
};

} // namespace kova
