#include "experiment/CrossValidationFixtures.h"

#include <cerrno>
#include <csignal>

namespace CrossValidationFixtures {

QByteArray recognitionReport(bool withEndMarker)
{
    const QByteArray objects = "  object  given  predicted\r\n"
                               "  o1  yes  yes\r\n"
                               "  o2  yes  no\r\n"
                               "  o3  no  no\r\n"
                               "  o4  ?  yes\r\n";
    QByteArray report = "KOVA 1.0 recognition process\r\n"
                        "Data file: d_test.dat\r\n"
                        "Rule file: d_train.rul\r\n"
                        "Objects: 4, rules: 2\r\n"
                        "\r\n"
                        "Concept play(X)=.yes (1 rules)\r\n" +
                        objects +
                        "  true positives 1, false negatives 1, false positives 0, true "
                        "negatives 1\r\n"
                        "  accuracy 66.67 %\r\n"
                        "\r\n"
                        "Concept play(X)=.no (1 rules)\r\n" +
                        objects +
                        "  true positives 1, false negatives 0, false positives 1, true "
                        "negatives 1\r\n"
                        "  accuracy 66.67 %\r\n"
                        "\r\n"
                        "Accuracy for play(X): 66.67 % (2 of 3 objects)\r\n";
    if (withEndMarker)
        report += "End of recognition process\r\n";
    return report;
}

QByteArray ruleFile()
{
    return "% Rules learned by KOVA 1.0 from d_train.dat\r\n"
           "% concept play(X)=.yes: 1 rules\r\n"
           "play(X)=.yes\r\n"
           " :- outlook(X)=.sunny, windy(X)=.false.\r\n"
           "play(X)=.no\r\n"
           " :- true.\r\n";
}

QByteArray scriptEscaped(const QByteArray &text)
{
    QByteArray escaped = text;
    return escaped.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r");
}

QByteArray partitionScript(int folds)
{
    QByteArray script = "connect\nsend PELTRIX 1.0 partition process\\r\\n\n";
    for (int fold = 1; fold <= folds; ++fold) {
        const QByteArray stem = "{arg2}_fold" + QByteArray::number(fold);
        script += "write " + stem + "_train.dat object(a).\\r\\n\n";
        script += "write " + stem + "_test.dat object(b).\\r\\n\n";
    }
    return script + "send End of partition process\\r\\n\nclose\n";
}

QByteArray kovaScript(const QByteArray &first, const QByteArray &last)
{
    return first +
           "connect\n"
           "if learn: send Learned concept: play(X)=.yes (1 rules)\\r\\n\n"
           "if learn: write {arg3}.port {arg1}\n"
           "if learn: write {arg3}.out learned\\r\\nEnd of the learning process\\r\\n\n"
           "if learn: write {arg3}.rul " +
           scriptEscaped(ruleFile()) + "\nif recognum: write {arg3}.rec " +
           scriptEscaped(recognitionReport()) + "\n" + last + "close\n";
}

bool processGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace CrossValidationFixtures
