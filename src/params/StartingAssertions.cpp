#include "params/StartingAssertions.h"

namespace {

QByteArray literalListAssertion(const char *head, const QByteArray &conceptText,
                                const QList<QByteArray> &literals)
{
    return head + conceptText + ",[" + literals.join(',') + "]).";
}

} // namespace

QByteArray startingNumberOfLiteralsAssertion(const QByteArray &conceptText,
                                             const QByteArray &number)
{
    return startingNumberOfLiteralsHead + conceptText + ',' + number + ").";
}

QByteArray startingLiteralAssertion(const QByteArray &conceptText,
                                    const QList<QByteArray> &literals)
{
    return literalListAssertion(startingLiteralHead, conceptText, literals);
}

QByteArray startingClauseAssertion(const QByteArray &conceptText, const QList<QByteArray> &literals)
{
    return literalListAssertion(startingClauseHead, conceptText, literals);
}
