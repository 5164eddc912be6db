#include "params/LearningParameters.h"

const QList<QByteArray> &criterionNames()
{
    static const QList<QByteArray> names{"cost",   "domain", "negcov",  "numlet",
                                         "perneg", "poscov", "posiniz", "range"};
    return names;
}
