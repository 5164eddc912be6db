// The streaming reader, with its quick reading of plain object statements, against the
// whole-file parser that reads every statement with the careful scanner: the same objects,
// the same first fault with the same line, on real files.
#include "ReadingPaths.h"

#include "common/StatementScanner.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <fstream>

// Writes a data file, reads it by both paths through the readingpaths helpers, and requires the
// same resulting text, whether that lists objects or names a fault. The whole-file result is the
// reference, so the rows of sameReading carry no expected value. For refused files it also checks
// which objects the streaming reader had already handed on. A second pair of methods compares
// tools::numberValue with strtod on single numbers.
class TestNotationReader : public QObject
{
    Q_OBJECT

private:
    // Shared by all rows: writeFile puts every text under the same name, so a row replaces the
    // file of the one before.
    QTemporaryDir m_dir;

    std::string writeFile(const QByteArray &text)
    {
        const std::string path = m_dir.filePath(QStringLiteral("data.dat")).toStdString();
        // Binary mode keeps CR LF and lone LF exactly as the row gives them, where text mode on
        // Windows would change them. The stream closes on return, so the file is complete before a
        // reader opens it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.constData(), text.size());
        return path;
    }

    static QByteArray header()
    {
        return "concept_list([class(X)=.a,class(X)=.b]).\r\n"
               "descriptor(colour(X), object, nominal).\r\n"
               "descriptor(size(X), object, numeric).\r\n"
               "descriptor(has_part(X,Y), (object,part), relation).\r\n"
               "descriptor(shape(X), part, nominal).\r\n\r\n";
    }

    // Enough objects that lines fall across the reader's blocks, then the given last lines.
    static QByteArray manyObjects(const QByteArray &last)
    {
        QByteArray text = header();
        // The values vary the line lengths and the line ends alternate, so block borders can fall
        // at different places within a statement. For i = 123 the size is 26.3 (123 % 97 and 123 %
        // 10), the class is b because 3 divides 123, and the line ends in CR LF.
        for (int i = 1; i <= 3000; ++i) {
            const QByteArray id = "o" + QByteArray::number(i);
            text += "object(" + id + ",[colour(" + id + ")=.red, size(" + id + ")=." +
                    QByteArray::number(i % 97) + "." + QByteArray::number(i % 10) + ",class(" + id +
                    ")=." + (i % 3 ? "a" : "b") + "])." + (i % 2 ? "\r\n" : "\n");
        }
        return text + last;
    }

private slots:
    void sameReading_data()
    {
        QTest::addColumn<QByteArray>("objects");
        // Accepted by both.
        QTest::newRow("plain objects")
            << QByteArray("object(o1,[colour(o1)=.red,size(o1)=.12,class(o1)=.a]).\r\n"
                          "object(o2,[colour(o2)=.blue,class(o2)=.b]).\r\n");
        QTest::newRow("lone LF, no line end at the end")
            << QByteArray("object(o1,[colour(o1)=.red]).\nobject(o2,[colour(o2)=.red]).");
        QTest::newRow("blanks and tabs after commas and around the statement")
            << QByteArray("  \tobject(o1, \t[colour(o1)=.red,\t size(o1)=.3]).\t \r\n");
        QTest::newRow("no facts") << QByteArray("object(o9,[]).\r\n");
        QTest::newRow("comments and empty lines between objects")
            << QByteArray("% a comment\r\nobject(o1,[colour(o1)=.red]).\r\n\r\n  % indented\r\n"
                          "object(o2,[colour(o2)=.red]).\r\n");
        // The point after the equals sign belongs to the notation, not to the number: =.85 gives
        // 85, =.-2.5 gives -2.5 and =.0.001 gives 0.001. The row also holds 1e-400, which is too
        // small for a double.
        QTest::newRow("numbers in every form")
            << QByteArray("object(o1,[size(o1)=.85]).\r\nobject(o2,[size(o2)=.-2.5]).\r\n"
                          "object(o3,[size(o3)=.0.001]).\r\nobject(o4,[size(o4)=.1e-3]).\r\n"
                          "object(o5,[size(o5)=.1E+5]).\r\nobject(o6,[size(o6)=.-0]).\r\n"
                          "object(o7,[size(o7)=.4.9e-324]).\r\nobject(o8,[size(o8)=.1e-400]).\r\n"
                          "object(o9,[size(o9)=.00017]).\r\n");
        // colour is nominal, so 1.5 after it is a word and not a number, although the characters
        // are the same as for size.
        QTest::newRow("words that look like numbers or hold a minus")
            << QByteArray("object(o1,[colour(o1)=.1.5,class(o1)=.10-19]).\r\n"
                          "object(o2,[colour(o2)=.-,class(o2)=.-5]).\r\n"
                          "object(o3,[colour(o3)=.no_recurrence_events]).\r\n");
        QTest::newRow("parts and relations")
            << QByteArray("object(o1,[has_part(o1,o1_p1)=.true,shape(o1_p1)=.round,"
                          "has_part(o1,o1_p2)=.true,shape(o1_p2)=.flat]).\r\n");
        // The header has no weight. It comes first in one object and second in the other, once
        // with a word and once with a number, so both paths must treat a name met for the first
        // time alike.
        QTest::newRow("undeclared descriptors, in another order")
            << QByteArray("object(o1,[weight(o1)=.heavy,colour(o1)=.red]).\r\n"
                          "object(o2,[colour(o2)=.red,weight(o2)=.7]).\r\n");
        QTest::newRow("an identifier ending in a reserved word")
            << QByteArray("object(gbk,[colour(gbk)=.red]).\r\n");
        QTest::newRow("bk among the objects")
            << QByteArray("object(o1,[colour(o1)=.red]).\r\nbk(shape(p0)=.round).\r\n"
                          "object(o2,[colour(o2)=.red]).\r\n");
        // A fault on the line where the quick reading starts, and faults of every kind.
        QTest::newRow("fault on the first object line")
            << QByteArray("object(o1,[colour(o1)=red]).\r\nobject(o2,[colour(o2)=.red]).\r\n");
        QTest::newRow("blank before the parenthesis")
            << QByteArray("object(o1,[colour (o1)=.red]).\r\n");
        QTest::newRow("blank before =.") << QByteArray("object(o1,[colour(o1) =.red]).\r\n");
        QTest::newRow("blank inside the literal")
            << QByteArray("object(o1,[has_part(o1, o1_p1)=.true]).\r\n");
        QTest::newRow("blank before the comma")
            << QByteArray("object(o1,[colour(o1)=.red ,size(o1)=.1]).\r\n");
        QTest::newRow("range in an object") << QByteArray("object(o1,[size(o1) in 1..2]).\r\n");
        QTest::newRow("comment inside the statement")
            << QByteArray("object(o1,[colour(o1)=.red,% size\r\n");
        QTest::newRow("comment after the full stop")
            << QByteArray("object(o1,[colour(o1)=.red]). % red\r\n");
        QTest::newRow("two carriage returns") << QByteArray("object(o1,[colour(o1)=.red]).\r\r\n");
        QTest::newRow("number ending in a point") << QByteArray("object(o1,[size(o1)=.85.]).\r\n");
        QTest::newRow("number starting with a point")
            << QByteArray("object(o1,[size(o1)=..5]).\r\n");
        QTest::newRow("number with a plus sign") << QByteArray("object(o1,[size(o1)=.+5]).\r\n");
        QTest::newRow("two points") << QByteArray("object(o1,[size(o1)=.1.5.3]).\r\n");
        QTest::newRow("two points in a word") << QByteArray("object(o1,[colour(o1)=.1.5.3]).\r\n");
        QTest::newRow("plus in a word") << QByteArray("object(o1,[colour(o1)=.a+b]).\r\n");
        QTest::newRow("number beyond the double")
            << QByteArray("object(o1,[size(o1)=.1e400]).\r\n");
        QTest::newRow("word for a numeric descriptor")
            << QByteArray("object(o1,[size(o1)=.big]).\r\n");
        QTest::newRow("relation not true")
            << QByteArray("object(o1,[has_part(o1,o1_p1)=.false]).\r\n");
        QTest::newRow("wrong number of arguments")
            << QByteArray("object(o1,[colour(o1,o1_p1)=.red]).\r\n");
        QTest::newRow("three arguments") << QByteArray("object(o1,[colour(o1,a,b)=.red]).\r\n");
        QTest::newRow("variable as an argument") << QByteArray("object(o1,[colour(X)=.red]).\r\n");
        QTest::newRow("fact name ending in a reserved word")
            << QByteArray("object(o1,[xbk(o1)=.red]).\r\n");
        // max_ps is as long as colour and stands exactly where colour stood in the object before,
        // so a reader that relies on the previous object's layout must still look at the name
        // itself.
        QTest::newRow("reserved word after a plain object at the same position")
            << QByteArray("object(o1,[colour(o1)=.red]).\r\nobject(o2,[max_ps(o2)=.red]).\r\n");
        QTest::newRow("reserved text in a value")
            << QByteArray("object(o1,[colour(o1)=.starting_red]).\r\n");
        QTest::newRow("identifier defined twice, then a fact fault")
            << QByteArray("object(o1,[colour(o1)=.red]).\r\nobject(o1,[colour(o1)=.red]).\r\n"
                          "object(o3,[size(o3)=.big]).\r\n");
        QTest::newRow("fact fault, then an identifier defined twice")
            << QByteArray("object(o1,[size(o1)=.big]).\r\nobject(o2,[colour(o2)=.red]).\r\n"
                          "object(o2,[colour(o2)=.red]).\r\n");
        QTest::newRow("malformed statement after a fact fault")
            << QByteArray("object(o1,[size(o1)=.big]).\r\nobject(o2,[colour(o2)=.red]).\r\n"
                          "object(o3,[colour(o3)=.red]\r\n");
        QTest::newRow("faulty bk fact among the objects")
            << QByteArray("object(o1,[colour(o1)=.red]).\r\nbk(size(p0)=.big).\r\n"
                          "object(o2,[colour(o2)=.red]).\r\n");
        QTest::newRow("unknown statement among the objects")
            << QByteArray("object(o1,[colour(o1)=.red]).\r\nmaxstar(3).\r\n");
        QTest::newRow("text after the statement")
            << QByteArray("object(o1,[colour(o1)=.red]).x\r\n");
        QTest::newRow("missing bracket") << QByteArray("object(o1,colour(o1)=.red).\r\n");
        QTest::newRow("upper-case identifier") << QByteArray("object(O1,[colour(O1)=.red]).\r\n");
        QTest::newRow("objects across read blocks") << manyObjects("");
        QTest::newRow("fault after several read blocks")
            << manyObjects("object(z1,[colour(z1)=.red]).\r\nobject(z2,[colour(z2)=red]).\r\n");
        QTest::newRow("twice-defined identifier across read blocks")
            << manyObjects("object(o17,[colour(o17)=.red]).\r\n");
    }

    void sameReading()
    {
        QFETCH(QByteArray, objects);
        QVERIFY(m_dir.isValid());
        const QByteArray text = header() + objects;
        const std::string path = writeFile(text);
        const std::string whole = readingpaths::wholeFileReading(text.toStdString(), path);
        const readingpaths::StreamedReading streamed = readingpaths::streamedReading(path);
        QCOMPARE(streamed.text, whole);
        // What a sink is given stays sound: no object after a fault of a fact, a bk fact or a
        // statement (an identifier defined twice is only known at the end).
        const std::size_t at = whole.find("\" at line ");
        // The searched text is 10 characters long, so atoi starts at the first digit and stops
        // after the last. Without that text the file was accepted, faultLine stays 0 and the check
        // below is skipped.
        const int faultLine = at == std::string::npos ? 0 : std::atoi(whole.c_str() + at + 10);
        if (faultLine > 0 && whole.find("already defined") == std::string::npos) {
            // The comparison is strict: the object on the faulty line must not have been handed on
            // either.
            for (const int line : streamed.handedOn)
                QVERIFY2(line < faultLine, whole.c_str());
        }
    }

    // The quick conversion of a number's text against strtod, which the careful reading used.
    void numberValue_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Edge cases of rounding and range. 9007199254740993 is 2^53 + 1, which no double holds,
        // so it rounds to 9007199254740992. 4.9e-324 is the smallest double above zero, 1e-400
        // falls to zero, and 1e400 goes beyond the largest double. 00017 must be read as decimal
        // 17.
        for (const char *text :
             {"0", "-0", "85", "-2.5", "0.001", "1e-3", "1E+5", "0.1", "123456789012345678901",
              "2.2250738585072011e-308", "4.9e-324", "1e-400", "1.7976931348623157e308", "1e400",
              "-1e400", "0.30000000000000004", "9007199254740993", "00017"})
            QTest::newRow(text) << QByteArray(text);
    }

    void numberValue()
    {
        QFETCH(QByteArray, text);
        const double expected = std::strtod(text.constData(), nullptr);
        const double value = tools::numberValue(std::string_view(text.constData(), text.size()));
        // -0 and 0 compare equal, so a lost minus sign would only show here.
        QCOMPARE(std::signbit(value), std::signbit(expected));
        // An exact comparison, which also holds for infinities. QCOMPARE on doubles allows a small
        // relative difference and would hide an error in the last bit.
        QVERIFY2(value == expected, text.constData());
    }
};

QTEST_MAIN(TestNotationReader)
#include "tst_notation_reader.moc"
