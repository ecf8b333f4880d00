/*
 * Lays a report's bands out on pages in one walk over the records. A change of group value closes
 * and opens groups around the detail bands, and a body band that does not fit closes the page and
 * starts another. The bands share a vertical cursor, the open page at the back of the page list
 * and a snapshot of the last record, which footers read once the source has moved on. The total
 * page count is filled in at the end, when it is known.
 */
#include "core/Error.h"
#include "report/Document.h"
#include "report/RenderSupport.h"
#include "report/Report.h"
#include "report/RowSource.h"

#include <QHash>
#include <QSet>

namespace erp::report {

namespace {

// Reads the source at the moment of the call, so what it returns changes whenever the source
// moves.
class LiveReader : public FieldReader
{
public:
    explicit LiveReader(RowSource &source)
        : m_source(source)
    {}
    erp::Value value(const QString &name) const override { return m_source.value(name); }
    QString displayText(const QString &name) const override { return m_source.displayText(name); }

private:
    RowSource &m_source;
};

// The last record printed, kept for the bands that print after the source has moved on (group
// footers, the summary, the page footer).
class SnapshotReader : public FieldReader
{
public:
    // Names are stored in lower case, so lookups ignore case. A name not in fields later reads as
    // a default value and an empty text.
    void capture(const RowSource &source, const QStringList &fields)
    {
        for (const QString &name : fields)
            m_values.insert(name.toLower(), {source.value(name), source.displayText(name)});
    }
    erp::Value value(const QString &name) const override
    {
        return m_values.value(name.toLower()).first;
    }
    QString displayText(const QString &name) const override
    {
        return m_values.value(name.toLower()).second;
    }

private:
    QHash<QString, std::pair<erp::Value, QString>> m_values;
};

} // namespace

// The state of a single rendering. run() may be called once per object, as pages, fields and calcs
// only accumulate.
struct LayoutEngine
{
    LayoutEngine(Report &report, RowSource *source)
        : report(report)
        , source(source)
    {}

    Document run()
    {
        // Runs before the setup is read, so the hook can still change the paper, the margins, the
        // print time or a band's visibility.
        if (report.beforePrint)
            report.beforePrint();
        printTime = report.printDateTime().isValid() ? report.printDateTime()
                                                     : QDateTime::currentDateTime();
        const PageSetup &setup = report.page();
        paper = setup.paperSize();
        margins = setup.margins();
        bandWidth = setup.bandWidth();
        const Band &footer = report.pageFooter();
        // With paper 1000 high, a bottom margin of 50 and a visible footer of 80, body bands end
        // at 870.
        bodyBottom = paper.height() - margins.bottom() - (footer.isVisible() ? footer.height() : 0);

        collectFields();
        // Totals are stored in the report's own elements and would carry over from an earlier
        // rendering.
        for (CalcField *calc : calcs)
            calc->m_total = 0;

        if (source)
            source->first();
        const bool empty = !source || source->eof();
        if (empty && !report.printIfEmpty())
            return Document(setup.orientation(), {});

        newPage();
        walkRecords();
        // Closes the groups still open after the last record, innermost first; with three groups g
        // runs 2, 1, 0.
        for (size_t g = report.groups().size(); hasLast && g-- > 0;)
            printBand(report.groups()[g]->footer(), &last, true);
        printBand(report.summary(), hasLast ? &last : nullptr, true);
        finishPage();

        std::vector<Page> done;
        const QString total = QString::number(pages.size());
        for (PageBuilder &builder : pages) {
            // These are indexes into the page's instructions, so none may be inserted or removed
            // before this point. On a report of 12 pages, "de %2" becomes "de 12".
            for (size_t index : builder.pendingPageCount) {
                QString &text = builder.page.ops[index].text;
                text.replace(QLatin1String("%2"), total);
            }
            done.push_back(std::move(builder.page));
        }
        return Document(setup.orientation(), std::move(done));
    }

    void collectFields()
    {
        // Lower-cased names: "Total" and "TOTAL" are captured once. A field missing from the
        // source stops the rendering before any page exists.
        QSet<QString> seen;
        auto want = [&](const QString &field, const QString &who) {
            if (field.isEmpty() || seen.contains(field.toLower()))
                return;
            if (source && !source->hasField(field)) {
                throw Error(QStringLiteral("O relatório usa o campo \"%1\" (%2), que não existe "
                                           "nos dados.")
                                .arg(field, who));
            }
            seen.insert(field.toLower());
            fields.append(field);
        };
        for (const auto &group : report.groups())
            want(group->fieldName(), QStringLiteral("grupo"));
        for (Band *band : report.allBands()) {
            for (const auto &element : band->elements()) {
                if (auto *data = dynamic_cast<DataField *>(element.get()))
                    want(data->fieldName(), data->name());
                else if (auto *memo = dynamic_cast<Memo *>(element.get()))
                    want(memo->fieldName(), memo->name());
                else if (auto *calc = dynamic_cast<CalcField *>(element.get())) {
                    // A count needs no field, but still joins calcs to be reset and increased.
                    if (calc->kind() == CalcField::Kind::Sum)
                        want(calc->fieldName(), calc->name());
                    calcs.push_back(calc);
                }
            }
        }
        if (!source)
            fields.clear();
    }

    void walkRecords()
    {
        if (!source)
            return;
        LiveReader live(*source);
        const auto &groups = report.groups();
        std::vector<erp::Value> previousKeys;
        while (!source->eof()) {
            std::vector<erp::Value> keys;
            for (const auto &group : groups)
                keys.push_back(source->value(group->fieldName()));

            // The outermost group whose value changed closes every group inside it too.
            size_t changed = 0;
            // At the first record changed stays 0, so every group opens and none closes. Later,
            // keys going from (A, 1) to (B, 1) also give 0: footers 1 and 0 print, then headers 0
            // and 1. Equal keys leave it at groups.size(), and both loops do nothing.
            if (hasLast) {
                changed = groups.size();
                for (size_t g = 0; g < groups.size(); ++g) {
                    if (keys[g] != previousKeys[g]) {
                        changed = g;
                        break;
                    }
                }
                for (size_t g = groups.size(); g-- > changed;)
                    printBand(groups[g]->footer(), &last, true);
            }
            for (size_t g = changed; g < groups.size(); ++g) {
                // The old footer has printed its total by now. Only fields in this footer restart;
                // those in the summary keep adding up over the whole report.
                resetCalcs(groups[g]->footer());
                // Without the pageHasBody test, a group starting at the top of a page would leave
                // a blank page behind.
                if (groups[g]->newPage() && pageHasBody)
                    newPage();
                else if (groups[g]->keepTogether() && pageHasBody && !fitsOnPage(g, keys, &live))
                    newPage();
                printBand(groups[g]->header(), &live, true);
            }

            // A detail band that did not print adds nothing. Adding afterwards also means that a
            // page break made by this band closes the old page before the record is counted.
            if (printBand(report.detail(), &live, true)) {
                for (CalcField *calc : calcs) {
                    if (calc->kind() == CalcField::Kind::Count)
                        calc->m_total += 1;
                    else
                        calc->m_total += source->value(calc->fieldName()).toDouble();
                }
            }
            // Captured after printing, so a page closed by this record still shows the one before
            // in its footer. A record whose detail was suppressed is captured too, and its group
            // gets a footer.
            last.capture(*source, fields);
            hasLast = true;
            previousKeys = std::move(keys);
            source->next();
        }
    }

    // Whether group g, starting at the current record, fits in the rest of the page, or would
    // not fit on a fresh page either (then it runs on from here). Measures the group's header,
    // its records' detail bands and its footer; the source comes back to the group's first record.
    bool fitsOnPage(size_t g, const std::vector<erp::Value> &keys, const FieldReader *reader)
    {
        const int inicio = source->position();
        // Measuring needs a position to return to; without one the group simply starts here.
        if (inicio < 0)
            return true;
        const auto &groups = report.groups();
        // Measuring calls printWhen in addition to the call at printing, so that hook must not
        // depend on how often it runs. The beforePrint hooks are not run here.
        const auto altura = [this](Band &band, const FieldReader *campos) {
            if (!band.isVisible() || (band.printWhen && !band.printWhen()))
                return 0.0;
            return heightOf(band, contextFor(campos));
        };
        double height = 0;
        for (size_t i = g; i < groups.size(); ++i)
            height += altura(groups[i]->header(), reader);
        int ultimo = inicio;
        for (; !source->eof(); source->next()) {
            bool mesmo = true;
            // The outer keys count as well: the same order number under another customer ends the
            // group.
            for (size_t i = 0; i <= g && mesmo; ++i)
                mesmo = source->value(groups[i]->fieldName()) == keys[i];
            if (!mesmo)
                break;
            ultimo = source->position();
            height += altura(report.detail(), reader);
        }
        // Footers are measured on the group's last record, the one they will read when printed.
        source->setPosition(ultimo);
        for (size_t i = g; i < groups.size(); ++i)
            height += altura(groups[i]->footer(), reader);
        source->setPosition(inicio);
        const double pagina = bodyBottom - bodyTop;
        // With a body from 120 to 870 and y at 600, a height of 200 fits and 300 asks for a new
        // page; 800 exceeds the 750 of a whole page, so the group starts here.
        return y + height <= bodyBottom || height > pagina;
    }

    void resetCalcs(const Band &band)
    {
        for (const auto &element : band.elements()) {
            if (auto *calc = dynamic_cast<CalcField *>(element.get()))
                calc->m_total = 0;
        }
    }

    // What the bands at the top of a page read: the record about to print, else the last one.
    const FieldReader *pageTopFields()
    {
        if (source && !source->eof()) {
            // Held in a member because the caller keeps the returned pointer after this function
            // ends.
            current.emplace(*source);
            return &*current;
        }
        return hasLast ? &last : nullptr;
    }

    RenderContext contextFor(const FieldReader *reader) const
    {
        RenderContext context;
        context.fields = reader;
        // Counts the page already added, so a context made before newPage carries the old number
        // and must be made again.
        context.pageNumber = int(pages.size());
        context.printTime = printTime;
        context.bandWidth = bandWidth;
        return context;
    }

    double heightOf(const Band &band, const RenderContext &context) const
    {
        // The designed height is the minimum: a band of 40 with an element reaching down to 65
        // becomes 65, and hidden elements do not count.
        double height = band.height();
        for (const auto &element : band.elements()) {
            if (element->isVisible())
                height = std::max(height, element->stretchBottom(context));
        }
        return height;
    }

    // Runs the band's hooks and, when it prints, places it at the cursor (a body band that does
    // not fit goes to a new page, unless the page holds no body band yet). True when printed.
    bool printBand(Band &band, const FieldReader *reader, bool body)
    {
        if (!band.isVisible())
            return false;
        if (band.beforePrint)
            band.beforePrint();
        // Visibility is tested again because beforePrint may have hidden the band.
        if (!band.isVisible() || (band.printWhen && !band.printWhen()))
            return false;
        RenderContext context = contextFor(reader);
        double height = heightOf(band, context);
        // Bands passed with body false never break, which keeps newPage from calling itself
        // through its own headers. The hook above is not repeated when the band moves.
        if (body && y + height > bodyBottom && pageHasBody) {
            newPage();
            context = contextFor(reader);
            height = heightOf(band, context);
        }
        context.bodyLimit = body ? bodyBottom - y : paper.height() - y;
        emitBand(band, context, y, height);
        y += height;
        pageHasBody = pageHasBody || body;
        if (band.afterPrint)
            band.afterPrint();
        return true;
    }

    void emitBand(const Band &band, const RenderContext &context, double top, double height)
    {
        PageBuilder &page = pages.back();
        // Added first, so the elements are drawn over it.
        if (band.background().isValid()) {
            DrawOp fill;
            fill.kind = DrawOp::Kind::Rect;
            fill.rect = QRectF(margins.left(), top, bandWidth, height);
            fill.color = band.background();
            fill.pen = Qt::NoPen;
            page.add(std::move(fill));
        }
        const QPointF origin(margins.left(), top);
        for (const auto &element : band.elements()) {
            if (element->isVisible())
                element->render(context, page, origin);
        }
    }

    void newPage()
    {
        // The footer goes on the page at the back of the list and takes its number from the list's
        // size, so the old page is finished before a new one is added.
        if (!pages.empty())
            finishPage();
        pages.emplace_back();
        y = margins.top();
        pageHasBody = false;
        const FieldReader *reader = pageTopFields();
        printBand(report.pageHeader(), reader, false);
        if (pages.size() == 1)
            printBand(report.title(), reader, false);
        printBand(report.columnHeader(), reader, false);
        bodyTop = y;
    }

    void finishPage()
    {
        Band &footer = report.pageFooter();
        if (!footer.isVisible())
            return;
        if (footer.beforePrint)
            footer.beforePrint();
        if (!footer.isVisible() || (footer.printWhen && !footer.printWhen()))
            return;
        // The source may already stand on the next page's record, so the last one captured comes
        // first; the current record serves only when none has been captured.
        const FieldReader *reader = hasLast ? &last : pageTopFields();
        const RenderContext context = contextFor(reader);
        const double height = heightOf(footer, context);
        // The footer is set up from the bottom margin, so a stretched one grows upwards.
        emitBand(footer, context, paper.height() - margins.bottom() - height, height);
    }

    Report &report;
    RowSource *source;
    QDateTime printTime;
    QSizeF paper;
    QMarginsF margins;
    double bandWidth = 0;
    double bodyBottom = 0;
    double bodyTop = 0; // where the body of the last page begun starts
    QStringList fields;
    std::vector<CalcField *> calcs;
    std::vector<PageBuilder> pages;
    // Where the next band starts, measured from the top edge of the paper.
    double y = 0;
    // Set once a body band prints; page headers, the title and column headers leave it false.
    bool pageHasBody = false;
    SnapshotReader last;
    bool hasLast = false;
    std::optional<LiveReader> current;
};

// Accepts a null source for a report without data. Totals are kept in the report itself, so two
// renderings of the same report must not overlap.
Document Report::render(RowSource *source)
{
    return LayoutEngine(*this, source).run();
}

} // namespace erp::report
