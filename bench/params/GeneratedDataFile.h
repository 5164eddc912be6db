#pragma once

// The data files the parameter benchmarks work on.

#include <QByteArray>
#include <QList>

// About `megabytes` of data file: a parameter part with thousands of descriptor and bk lines
// (some with text before "bk("), and a long object part with bk statements between objects.
inline QByteArray generateDataFile(int megabytes)
{
    const QList<QByteArray> values{"blue", "red", "big", "small", "round", "black", "mid"};
    const qsizetype target = qsizetype(megabytes) * 1000 * 1000;
    const int statements = 250 * megabytes;
    QByteArray text;
    text.reserve(target + 4096);
    text += "% generated\r\nconcept_list([class(X)=.pos,\r\nclass(X)=.neg]).\r\n\r\n";
    for (int i = 0; i < statements; ++i) {
        text += "descriptor(attr" + QByteArray::number(i) +
                "(X),[blue,red,big,small,round,black,mid],nominal,\"Attribute\").\r\n";
        text += (i % 3 == 0 ? "% kept before bk(rel" : "bk(rel") + QByteArray::number(i) +
                "(X,Y)) :- link(X,Y), attr" + QByteArray::number(i) + "(X)=.low.\r\n";
    }
    text += "best_lef([[poscov,max,0.5],[negcov,min,0.]]).\r\nmaxstar(7).\r\nconsistent(1).\r\n"
            "max_ps(15).\r\nverbosity(on,on,off,off,on).\r\nrecursion(on).\r\n"
            "starting_number_of_literals(class(X)=.pos,2).\r\n";
    const qsizetype objectStart = text.size();
    const qsizetype bkEvery = (target - objectStart) / statements + 1;
    qsizetype nextBk = objectStart + bkEvery;
    for (int object = 0; text.size() < target; ++object) {
        const QByteArray name = "o" + QByteArray::number(object);
        text += "object(" + name + ").\r\n";
        for (int a = 0; a < 8; ++a) {
            text += "attr" + QByteArray::number(a) + "(" + name + ")=." +
                    values[(object + a) % values.size()] + ".\r\n";
        }
        text += "class(" + name + ")=.pos.\r\n";
        if (text.size() >= nextBk) {
            text += "bk(near(" + name + ",Y)) :- link(" + name + ",Y).\r\n";
            nextBk += bkEvery;
        }
    }
    return text;
}
