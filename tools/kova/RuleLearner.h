#pragma once

#include "Bitset.h"
#include "CompiledRule.h"
#include "Criteria.h"
#include "Notation.h"
#include "World.h"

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
        Bitset cover;
        int poscov = 0;
        int posiniz = 0;
        int negcov = 0;
        CriterionValues values{};
    };

    struct DescriptorDomain
    {
        std::vector<int> symbols;
        std::vector<double> sortedValues;
        std::vector<double> thresholds;
        double low = 0;
        double high = 0;
        // Over the current target's examples, for conditions on the head's variable.
        std::vector<Bitset> symbolBits;
        Bitset presentBits;
        std::vector<Bitset> atMostBits; // value <= threshold
    };

    struct Search
    {
        const Bitset *uncovered = nullptr;
        int seed = -1;
        int minLiterals = 0;
        std::vector<Candidate> start; // empty: every condition
        bool startIsClause = false;
    };

    void prepareDomains();
    void prepareExamples(const tools::Condition &target);
    bool typeMatches(int descriptorType, int varType) const;
    bool isConceptDescriptor(int descriptor) const;

    Candidate emptyCandidate() const;
    std::vector<Candidate> refine(const Candidate &parent, const Search &search) const;
    void addAttributeRefinements(const Candidate &parent, int var, int descriptor,
                                 std::vector<Candidate> &out) const;
    void addRelationRefinements(const Candidate &parent, int var, int descriptor,
                                const Search &search, std::vector<Candidate> &out) const;
    Candidate extended(const Candidate &parent, const CompiledCondition &condition,
                       int replaced) const;
    Bitset coverOf(const Candidate &candidate, const Bitset &within, bool onlyHeadCondition,
                   const CompiledCondition &added) const;
    Bitset conditionBits(const CompiledCondition &condition) const;
    void score(Candidate &candidate, const Search &search) const;
    bool accepted(const Candidate &candidate, const Search &search) const;
    bool improvable(const Candidate &candidate, const Search &search) const;
    std::string newVarName(const Candidate &parent, int relation) const;
    std::string candidateLine(const Candidate &candidate) const;
    std::vector<Candidate> select(std::vector<Candidate> pool, std::size_t count,
                                  const std::vector<tools::Criterion> &criteria) const;
    bool findRule(const Search &search, Candidate &best);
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
    int m_maxVars = 4;
    int m_maxDepth = 12;
};

} // namespace kova
