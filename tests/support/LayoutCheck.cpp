/*
 * Measures shown windows and drawn report pages for text that is cut, overlaps or runs together,
 * and gives each fault as a line of text. checkWindow() shows a window, waits for its layout to
 * come to rest, saves its picture and turns the lines of layoutProblems() into test failures;
 * checkPrint() does the like for a report with printProblems(). Verificador walks the widget tree
 * and picks the check by widget type, after which the window's outer size is held against a small
 * laptop screen. Geometry means nothing before the layout has settled, hence that order. Pictures
 * are written only when ERP_UI_PICTURES names a folder.
 */
#include "LayoutCheck.h"

#include "report/Document.h"
#include "report/RenderSupport.h"
#include "ui/Grid.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace erp::test {

namespace {

// A name that says which control a fault is in: its objectName, else its class and its text.
QString nome(const QWidget *w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    QString texto;
    if (const auto *l = qobject_cast<const QLabel *>(w))
        texto = l->text();
    else if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        texto = b->text();
    else if (const auto *g = qobject_cast<const QGroupBox *>(w))
        texto = g->title();
    const QString classe = QString::fromLatin1(w->metaObject()->className());
    return texto.isEmpty() ? classe : QStringLiteral("%1 \"%2\"").arg(classe, texto);
}

// The text as drawn where "&" marks a mnemonic: "&&" is one "&", a lone "&" is not drawn.
QString semMnemonico(const QString &texto)
{
    QString out;
    for (int i = 0; i < texto.size(); ++i) {
        // Skipping the mark and appending what follows handles both cases: "A && B&c" becomes "A &
        // Bc". An "&" at the very end has nothing to mark and is kept.
        if (texto[i] == QLatin1Char('&') && i + 1 < texto.size()) {
            ++i;
        }
        out += texto[i];
    }
    return out;
}

// A lone "&" before a letter: a mnemonic mark, drawn as a character where none is taken.
bool temMnemonicoLiteral(const QString &texto)
{
    for (int i = 0; i + 1 < texto.size(); ++i) {
        if (texto[i] != QLatin1Char('&'))
            continue;
        // The pair is stepped over whole, else the second "&" of "A&&B" would be taken for a mark
        // before the "B". In "R & D" a space follows, so that is no mark either.
        if (texto[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        if (texto[i + 1].isLetterOrNumber())
            return true;
    }
    return false;
}

// Width of the widest line. horizontalAdvance() measures its whole argument as a single line, so
// the text is split first.
int largura(const QFontMetrics &fm, const QString &texto)
{
    int maior = 0;
    for (const QString &linha : texto.split(QLatin1Char('\n')))
        maior = std::max(maior, fm.horizontalAdvance(linha));
    return maior;
}

// Children of these are laid out by the control itself (or scroll past it) and are not
// checked against each other or against their parent's rectangle.
bool arrumaOsFilhos(const QWidget *w)
{
    // The last clause covers direct children of a scroll area, such as its viewport, whose content
    // may rightly be larger than what is seen. This only switches off the sibling check in
    // irmaos(); visita() still goes down into the children.
    return qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QComboBox *>(w) || qobject_cast<const QTabBar *>(w)
           || qobject_cast<const QTabWidget *>(w) || qobject_cast<const QSplitter *>(w)
           || qobject_cast<const QLineEdit *>(w)
           || (w->parentWidget() && qobject_cast<const QAbstractScrollArea *>(w->parentWidget()));
}

// Qt's own English texts of standard buttons, as the platform themes word them ("OK" reads the
// same in Portuguese): one of them on a window means Qt's catalogue of the language is missing.
bool textoInglesDoQt(const QAbstractButton *b)
{
    // Only a button the box made for a standard role counts. One added with the program's own text
    // has the role NoButton and is left alone. The const_cast is there because standardButton()
    // takes a non-const pointer.
    const auto *caixa = qobject_cast<const QDialogButtonBox *>(b->parentWidget());
    if (!caixa
        || caixa->standardButton(const_cast<QAbstractButton *>(b)) == QDialogButtonBox::NoButton)
        return false;
    static const QStringList ingles{QStringLiteral("Yes"),
                                    QStringLiteral("No"),
                                    QStringLiteral("Yes to All"),
                                    QStringLiteral("No to All"),
                                    QStringLiteral("Cancel"),
                                    QStringLiteral("Close"),
                                    QStringLiteral("Save"),
                                    QStringLiteral("Save All"),
                                    QStringLiteral("Open"),
                                    QStringLiteral("Discard"),
                                    QStringLiteral("Close without Saving"),
                                    QStringLiteral("Don't Save"),
                                    QStringLiteral("Apply"),
                                    QStringLiteral("Reset"),
                                    QStringLiteral("Restore Defaults"),
                                    QStringLiteral("Help"),
                                    QStringLiteral("Abort"),
                                    QStringLiteral("Retry"),
                                    QStringLiteral("Ignore"),
                                    QStringLiteral("Print")};
    return ingles.contains(semMnemonico(b->text()), Qt::CaseInsensitive);
}

// Walks a window's visible widgets and collects the faults in the order they are met. The list is
// never emptied, so an instance serves one run of verifica().
class Verificador
{
public:
    Verificador(QWidget *janela, const QStringList &podeCortar)
        : m_janela(janela)
        , m_podeCortar(podeCortar)
    {}

    QStringList verifica()
    {
        visita(m_janela);
        return m_problemas;
    }

private:
    // Entries are compared as exact strings. Besides an objectName, grade() looks up "grid.field"
    // for one column and the literal "grid.*" for all columns of a grid; no other wildcard works.
    bool podeCortar(const QString &nome) const { return m_podeCortar.contains(nome); }

    void problema(const QString &texto) { m_problemas << texto; }

    void visita(QWidget *w)
    {
        // A hidden widget ends the walk for its whole subtree, so pages not currently shown in a
        // tab or stack go unchecked until the test shows them.
        if (!w->isVisible())
            return;
        if (auto *l = qobject_cast<QLabel *>(w))
            rotulo(l);
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            botao(b);
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            grupo(g);
        else if (auto *t = qobject_cast<QTabBar *>(w))
            abas(t);
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            edicao(e);
        // Cells are painted from the model and are not widgets, so grade() measures their texts
        // itself. The return keeps the grid's header, viewport and scroll bars out of the general
        // checks.
        if (auto *g = qobject_cast<erp::ui::Grid *>(w)) {
            grade(g);
            return;
        }
        if (auto *v = qobject_cast<QGraphicsView *>(w))
            cena(v);
        if (!arrumaOsFilhos(w))
            irmaos(w);
        // Children that are windows themselves, such as a dialog with this one as parent, have
        // their own geometry on the screen and are not part of this layout.
        for (QObject *o : w->children())
            if (auto *filho = qobject_cast<QWidget *>(o); filho && !filho->isWindow())
                visita(filho);
    }

    void rotulo(QLabel *l)
    {
        if (l->text().isEmpty() || !l->pixmap().isNull())
            return;
        // In rich text an "&" can start an entity such as "&nbsp;", so it must not be read as a
        // mnemonic. Plain labels take a mnemonic only when they have a buddy; without one the mark
        // is drawn as a character.
        const bool rico = l->textFormat() == Qt::RichText
                          || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        if (!rico && !l->buddy() && temMnemonicoLiteral(l->text()))
            problema(QStringLiteral("%1: shows a literal \"&\" in \"%2\"").arg(nome(l), l->text()));
        // Comes after the mnemonic check on purpose of order: a label allowed to be cut is still
        // reported for a literal "&".
        if (podeCortar(l->objectName()))
            return;
        const QSize cabe = l->size();
        // A wrapped label adapts to its width, so what can fail is the height its text needs at
        // the width it has now.
        if (l->wordWrap()) {
            if (l->heightForWidth(cabe.width()) > cabe.height())
                problema(QStringLiteral("%1: \"%2\" needs %3 px of height, has %4")
                             .arg(nome(l), l->text())
                             .arg(l->heightForWidth(cabe.width()))
                             .arg(cabe.height()));
            return;
        }
        // For a label on fixed lines the minimum hint is the full size of the text with the
        // label's margins, so anything smaller cuts it.
        const QSize quer = l->minimumSizeHint();
        if (quer.width() > cabe.width() || quer.height() > cabe.height())
            problema(QStringLiteral("%1: \"%2\" needs %3x%4 px, has %5x%6")
                         .arg(nome(l), l->text())
                         .arg(quer.width())
                         .arg(quer.height())
                         .arg(cabe.width())
                         .arg(cabe.height()));
    }

    void botao(QAbstractButton *b)
    {
        const QString texto = semMnemonico(b->text());
        if (texto.isEmpty() && b->icon().isNull()) {
            problema(QStringLiteral("%1: a button with neither text nor picture").arg(nome(b)));
            return;
        }
        // Checked before the exemption below, so a button that may be cut must still not show an
        // English text.
        if (textoInglesDoQt(b))
            problema(QStringLiteral("%1: Qt's English \"%2\"").arg(nome(b), b->text()));
        if (texto.isEmpty() || podeCortar(b->objectName()))
            return;
        const QFontMetrics fm(b->font());
        int quer = largura(fm, texto);
        int tem = b->width();
        // The indicator and its gap to the text depend on the style, so the size hint, which
        // includes them, replaces the bare text width.
        if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b)) {
            quer = b->sizeHint().width();
        } else if (auto *t = qobject_cast<QToolButton *>(b)) {
            if (t->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !t->icon().isNull())
                quer += t->iconSize().width() + 4;
            tem -= 4;
        } else {
            if (!b->icon().isNull())
                quer += b->iconSize().width() + 4;
            // What the style keeps for the margin and the frame on both sides is not available to
            // the text. With a width of 80, a margin of 6 and a frame of 1, the text has 80 - (6 +
            // 2) = 72 px.
            tem -= b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b)
                   + 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        }
        if (quer > tem)
            problema(QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                         .arg(nome(b), texto)
                         .arg(quer)
                         .arg(tem));
        if (b->height() < fm.height())
            problema(QStringLiteral("%1: \"%2\" is %3 px high, its text %4")
                         .arg(nome(b), texto)
                         .arg(b->height())
                         .arg(fm.height()));
    }

    void grupo(QGroupBox *g)
    {
        const QString texto = semMnemonico(g->title());
        if (texto.isEmpty())
            return;
        // The title needs room beside it for the frame's corners, and a checkable group also for
        // its check box: a title of 100 px asks for 116 px, or 136 when checkable.
        const int quer = QFontMetrics(g->font()).horizontalAdvance(texto) + 16
                         + (g->isCheckable() ? 20 : 0);
        if (quer > g->width())
            problema(QStringLiteral("%1: title \"%2\" needs %3 px, has %4")
                         .arg(nome(g), texto)
                         .arg(quer)
                         .arg(g->width()));
    }

    void abas(QTabBar *t)
    {
        const QFontMetrics fm(t->font());
        const int folga = t->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, t);
        for (int i = 0; i < t->count(); ++i) {
            if (!t->isTabVisible(i))
                continue;
            const QString texto = semMnemonico(t->tabText(i));
            const QRect r = t->tabRect(i);
            // A tab is faulty when its text and the style's padding do not fit, and also when it
            // lies partly outside the bar, as happens when a bar with too many tabs scrolls.
            if (fm.horizontalAdvance(texto) + folga > r.width() || r.right() > t->width()
                || r.left() < 0)
                problema(QStringLiteral("%1: tab \"%2\" is cut (%3 px at %4, bar %5 px)")
                             .arg(nome(t), texto)
                             .arg(r.width())
                             .arg(r.left())
                             .arg(t->width()));
        }
    }

    void edicao(QLineEdit *e)
    {
        // Edits the user can type in scroll with the cursor and are skipped, as are password
        // fields, where text() is not what is drawn. A disabled edit counts as read-only.
        if (e->text().isEmpty() || e->echoMode() != QLineEdit::Normal || podeCortar(e->objectName())
            || !(e->isReadOnly() || !e->isEnabled()))
            return;
        // What the edit shows and the user cannot scroll: a read-only value.
        const QMargins m = e->textMargins();
        const int moldura = e->hasFrame()
                                ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e)
                                : 0;
        // The room left for text after margins and the frame on both sides: an edit 120 px wide
        // with no text margins and a frame of 2 has 120 - 4 - 4 = 112 px.
        const int tem = e->width() - m.left() - m.right() - 2 * moldura - 4;
        const int quer = QFontMetrics(e->font()).horizontalAdvance(e->text());
        if (quer > tem)
            problema(QStringLiteral("%1: shows \"%2\" in %3 px, needs %4")
                         .arg(nome(e), e->text())
                         .arg(tem)
                         .arg(quer));
    }

    void grade(erp::ui::Grid *g)
    {
        QHeaderView *h = g->horizontalHeader();
        const QFontMetrics fmCabecalho(h->font());
        const int margem = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        const QFontMetrics fm(g->font());
        // the item view's text margins on both sides and the grid line
        const int margemCelula
            = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1)
              + (g->showGrid() ? 1 : 0);
        const bool todasCortam = podeCortar(g->objectName() + QStringLiteral(".*"));
        const int linhas = g->model()->rowCount();
        // rowAt() gives -1 where there is no row. At the top that means an empty grid and becomes
        // 0; at the bottom it means the rows end above the viewport's edge, so the last row of the
        // model is used. An empty grid gives 0 to -1, and the cell loop does not run.
        const int primeira = std::max(0, g->rowAt(0));
        const int ultima = g->rowAt(g->viewport()->height() - 1) < 0
                               ? linhas - 1
                               : g->rowAt(g->viewport()->height() - 1);
        for (erp::ui::GridColumn *c : g->columns()) {
            const int i = c->index();
            if (h->isSectionHidden(i))
                continue;
            const int tem = h->sectionSize(i);
            const QString coluna = g->objectName() + QLatin1Char('.') + c->fieldName();
            if (temMnemonicoLiteral(c->caption()))
                problema(QStringLiteral("%1: caption \"%2\" shows a literal \"&\"")
                             .arg(coluna, c->caption()));
            const int titulo = fmCabecalho.horizontalAdvance(c->caption()) + 2 * margem;
            if (titulo > tem)
                problema(QStringLiteral("%1: caption \"%2\" needs %3 px, column has %4")
                             .arg(coluna, c->caption())
                             .arg(titulo)
                             .arg(tem));
            if (g->isFooterVisible()) {
                const QString rodape = g->footerText(i);
                if (fm.horizontalAdvance(rodape) + 6 > tem)
                    problema(QStringLiteral("%1: footer \"%2\" needs %3 px, column has %4")
                                 .arg(coluna, rodape)
                                 .arg(fm.horizontalAdvance(rodape) + 6)
                                 .arg(tem));
            }
            // Captions and footers were checked above even for exempt columns; the exemption
            // covers the cells alone. Check box columns draw no text to measure.
            if (todasCortam || podeCortar(coluna) || c->isCheckBox())
                continue;
            // Only the rows in view are measured, so a large model costs little and what counts is
            // what the user sees at the current scroll position.
            for (int r = primeira; r <= ultima && r < linhas; ++r) {
                const QString texto = g->model()->index(r, i).data().toString();
                const int quer = fm.horizontalAdvance(texto) + margemCelula;
                if (quer > tem) {
                    problema(QStringLiteral("%1: cell \"%2\" needs %3 px, column has %4")
                                 .arg(coluna, texto)
                                 .arg(quer)
                                 .arg(tem));
                    // One report per column is enough; a narrow column would otherwise add a line
                    // for each visible row.
                    break;
                }
            }
        }
        for (int b = 0; b < g->bandCount(); ++b) {
            if (!g->bandHeadersVisible() || !g->isBandVisible(b) || g->bandCaption(b).isEmpty())
                continue;
            // A band is as wide as its visible columns together. Columns of 60 and 50 px give 110,
            // so a caption of 104 px with margins of 4 needs 112 and is reported. A sum of 0 means
            // all its columns are hidden, and no header is there to be cut.
            int soma = 0;
            for (erp::ui::GridColumn *c : g->columns())
                if (c->band() == b && !h->isSectionHidden(c->index()))
                    soma += h->sectionSize(c->index());
            const int quer = fmCabecalho.horizontalAdvance(g->bandCaption(b)) + 2 * margem;
            if (soma > 0 && quer > soma)
                problema(QStringLiteral("%1: band \"%2\" needs %3 px, has %4")
                             .arg(nome(g), g->bandCaption(b))
                             .arg(quer)
                             .arg(soma));
        }
    }

    // The texts of a drawn scene (a chart's title, marks and legend): Qt cuts one that has no
    // room short with "...".
    void cena(QGraphicsView *v)
    {
        if (!v->scene())
            return;
        // The viewport mapped back into scene coordinates, so that the view's scrolling and
        // scaling are accounted for when item rectangles are compared with it.
        const QRectF visivel = v->mapToScene(v->viewport()->rect()).boundingRect();
        for (QGraphicsItem *item : v->scene()->items()) {
            // toGraphicsObject() is null for items that are not QObjects, and qobject_cast passes
            // the null on, so lines, bars and simple text items drop out here.
            const auto *t = qobject_cast<const QGraphicsTextItem *>(item->toGraphicsObject());
            if (!t || !t->isVisible() || t->toPlainText().isEmpty())
                continue;
            const QString texto = t->toPlainText();
            const QRectF r = t->sceneBoundingRect();
            // The cut may be spelled with three dots or with the single ellipsis character U+2026.
            // A text of the program's own that ends in either is reported as well.
            if (texto.endsWith(QStringLiteral("...")) || texto.endsWith(QChar(0x2026)))
                problema(QStringLiteral("%1: \"%2\" is cut short").arg(nome(v), texto));
            else if (!visivel.adjusted(-1, -1, 1, 1).contains(r))
                problema(QStringLiteral("%1: \"%2\" lies outside the picture").arg(nome(v), texto));
        }
    }

    void irmaos(QWidget *pai)
    {
        // Each child is compared with the visible ones before it, so a pair is looked at once.
        QList<QWidget *> vistos;
        for (QObject *o : pai->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            // a picture the mouse goes through is the window's backdrop, under the controls
            if (!w || w->isWindow() || !w->isVisible()
                || w->testAttribute(Qt::WA_TransparentForMouseEvents))
                continue;
            const QRect r = w->geometry();
            // One pixel of slack on each side lets a control touch or just cross its parent's
            // border.
            const QRect dentro = pai->rect().adjusted(-1, -1, 1, 1);
            if (!dentro.contains(r))
                problema(QStringLiteral("%1: cut by %2 (%3,%4 %5x%6 in %7x%8)")
                             .arg(nome(w), nome(pai))
                             .arg(r.x())
                             .arg(r.y())
                             .arg(r.width())
                             .arg(r.height())
                             .arg(pai->width())
                             .arg(pai->height()));
            for (QWidget *v : vistos) {
                const QRect comum = r.intersected(v->geometry());
                // Frames that share a border line overlap by one pixel, which is accepted. Pairs
                // that really overlap are reported here and not tested again by juntos(), which
                // handles those lying side by side.
                if (comum.width() > 1 && comum.height() > 1)
                    problema(QStringLiteral("%1 and %2 overlap in %3 (%4x%5 px)")
                                 .arg(nome(v), nome(w), nome(pai))
                                 .arg(comum.width())
                                 .arg(comum.height()));
                else
                    juntos(v, w);
            }
            vistos << w;
        }
    }

    // Where a label's text ends on its line: its left edge plus its text for a left-aligned
    // label; -1 when it is not a one-line text label.
    static int fimDoTexto(const QWidget *w)
    {
        const auto *l = qobject_cast<const QLabel *>(w);
        // A label without any horizontal flag is drawn from the left in a left-to-right layout, so
        // it is accepted like an explicit AlignLeft.
        if (!l || l->text().isEmpty() || l->wordWrap() || !l->pixmap().isNull()
            || (!(l->alignment() & Qt::AlignLeft) && (l->alignment() & Qt::AlignHorizontal_Mask)))
            return -1;
        // Without a buddy the "&" is drawn and takes up width, so it stays in the measured text.
        const QString texto = l->buddy() ? semMnemonico(l->text()) : l->text();
        // geometry() is relative to the parent, so the result can be compared directly with the
        // edges of a sibling.
        return l->geometry().left() + l->contentsRect().left() + l->margin()
               + QFontMetrics(l->font()).horizontalAdvance(texto);
    }

    // Two texts of one line with no room between them read as one ("Empresa(##) Frigorífico").
    void juntos(QWidget *a, QWidget *b)
    {
        // From here on a is the widget further left, the one whose text may run into the other.
        if (a->geometry().left() > b->geometry().left())
            std::swap(a, b);
        const auto *segundo = qobject_cast<const QLabel *>(b);
        const int fim = fimDoTexto(a);
        if (fim < 0 || (segundo && segundo->text().isEmpty()))
            return;
        const QRect ra = a->geometry();
        const QRect rb = b->geometry();
        // The two are on one line when they share at least half the height of the lower one. Two
        // labels 20 px high at tops 0 and 12 share 19 - 12 = 7, less than 10, and count as
        // separate lines.
        const int comum = std::min(ra.bottom(), rb.bottom()) - std::max(ra.top(), rb.top());
        if (comum < std::min(ra.height(), rb.height()) / 2)
            return;
        // a caption against the control it names (an edit, a list) runs into it as well
        const int inicio = segundo ? rb.left() + segundo->contentsRect().left() + segundo->margin()
                                   : rb.left();
        // a control's text starts inside its frame: two pixels before its edge part them
        const int folga = segundo ? 3 : 2;
        // A label's text ending at 100 collides with an edit that starts at 101 but not with one
        // at 102; before another label's text the first accepted start is 103. A second label with
        // no explicit left alignment is passed over, since its text may start further in.
        if (inicio - fim < folga && (!segundo || (segundo->alignment() & Qt::AlignLeft)))
            problema(QStringLiteral("\"%1\" and %2 run together")
                         .arg(qobject_cast<const QLabel *>(a)->text(),
                              segundo ? QStringLiteral("\"%1\"").arg(segundo->text()) : nome(b)));
    }

    QWidget *m_janela;
    QStringList m_podeCortar;
    QStringList m_problemas;
};

// Counts the geometry events of one window's widgets. A layout that feeds itself spins inside
// one pass of the event loop (each event posts the next), so past a bound the counter also
// swallows the window's geometry and queued-call events, which breaks the cycle and lets the
// test return to say so.
class ContaGeometria : public QObject
{
public:
    explicit ContaGeometria(QWidget *janela)
        : m_janela(janela)
    {
        // Installed on the application, the filter sees the events of all widgets in the GUI
        // thread, including those the window creates while it is being watched. The destructor
        // must remove it again, as it is tied to this object's short life.
        qApp->installEventFilter(this);
    }
    ~ContaGeometria() override { qApp->removeEventFilter(this); }

    // Geometry events since the caller last set it to 0; layoutSettles() does so before each pass.
    // m_total, in contrast, runs over the whole life of the counter.
    int eventos = 0;
    bool estourou = false;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::LayoutRequest:
        case QEvent::MetaCall:
            break;
        default:
            return false;
        }
        auto *w = qobject_cast<QWidget *>(o);
        // Layout requests are sent to the widget that owns the layout, so looking at the window
        // and its descendants is enough; events of other windows pass through untouched.
        if (!w || !(w == m_janela || m_janela->isAncestorOf(w)))
            return false;
        // A queued call is no sign of a moving layout and does not keep a pass from being quiet.
        // It still adds to m_total, because a cycle may run through such calls.
        if (e->type() != QEvent::MetaCall)
            ++eventos;
        if (++m_total > LimiteEventos)
            estourou = true;
        // True swallows the event. Once the bound is passed the flag stays set, so from then on
        // the window gets none of these four kinds of event while the counter lives.
        return estourou;
    }

private:
    // Far more geometry events than any window's layout takes to come to rest.
    static constexpr int LimiteEventos = 20000;
    QWidget *m_janela; // not owned
    int m_total = 0;
};

// The smallest screen the module is used on is a 1366 x 768 laptop. Of it, a window's own
// area gets at most 1350 x 690: 8 px of frame on each side, a 40 px task bar and a 30 px title
// bar (Windows 10 at 100 %; GNOME's 32 px top bar and 37 px title bar leave about as much).
constexpr QSize AreaDaTela(1350, 690);

// A top-level window that opens larger than the laptop's area, or cannot be made that small,
// has controls the user never reaches. Qt opens a window it sizes itself at no more than two
// thirds of the screen, or at its minimum: the size that matters is the one the window's code
// gives it, or its minimum.
QString naoCabeNaTela(const QWidget *janela)
{
    // A widget embedded in another, tested by itself, has no place on the screen to be measured.
    if (!janela->isWindow())
        return {};
    // The layout's minimum counts only where its constraint mode enforces it; SetNoConstraint lets
    // the window shrink below it. expandedTo() takes the larger value per dimension.
    QSize menor = janela->minimumSize();
    if (janela->layout() && janela->layout()->sizeConstraint() != QLayout::SetNoConstraint)
        menor = menor.expandedTo(janela->layout()->totalMinimumSize());
    const auto cabe = [](QSize s) {
        return s.width() <= AreaDaTela.width() && s.height() <= AreaDaTela.height();
    };
    const QString texto = QStringLiteral("%1: %2 %3x%4 px, a 1366x768 screen leaves %5x%6");
    // The minimum comes first because a window that cannot shrink is the graver fault, and only
    // one is reported. A minimum of 1300x700 fails on height alone, 700 against 690.
    if (!cabe(menor))
        return texto.arg(nome(janela), QStringLiteral("cannot be smaller than"))
            .arg(menor.width())
            .arg(menor.height())
            .arg(AreaDaTela.width())
            .arg(AreaDaTela.height());
    // a maximized window takes whatever area the screen has
    if (!(janela->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        && !cabe(janela->size()))
        return texto.arg(nome(janela), QStringLiteral("opens at"))
            .arg(janela->width())
            .arg(janela->height())
            .arg(AreaDaTela.width())
            .arg(AreaDaTela.height());
    return {};
}

} // namespace

QStringList layoutProblems(QWidget *window, const QStringList &mayElide)
{
    QStringList problemas = Verificador(window, mayElide).verifica();
    // The window's own size is checked last, so this line, if there is one, ends the list.
    if (const QString tela = naoCabeNaTela(window); !tela.isEmpty())
        problemas << tela;
    return problemas;
}

bool layoutSettles(QWidget *window, int passes)
{
    ContaGeometria conta(window);
    for (int i = 0; i < passes && !conta.estourou; ++i) {
        conta.eventos = 0;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Settled means a whole pass without a geometry event. The first pass never counts, so at
        // least two are needed and passes = 1 gives false. An overflow gives false too: the quiet
        // that follows it comes from swallowed events, not from a layout at rest.
        if (conta.eventos == 0 && i > 0 && !conta.estourou)
            return true;
    }
    return false;
}

QString picturesFolder()
{
    // Unset and empty are the same to the callers: no pictures are saved.
    return qEnvironmentVariable("ERP_UI_PICTURES");
}

void savePicture(const QImage &image, const QString &name)
{
    const QString pasta = picturesFolder();
    if (pasta.isEmpty())
        return;
    // Creates missing parent folders too, and does nothing when the folder is already there.
    QDir().mkpath(pasta);
    image.save(QDir(pasta).filePath(name + QStringLiteral(".png")), "PNG");
}

namespace {

// Where a text op's ink lies: its width placed by its alignment, its line height by its
// vertical alignment; `cortado` when its field is narrower than the text.
struct Tinta
{
    QRectF caixa;
    bool cortado = false;
    QString texto;
    QFont fonte;
};

double espaco(const QFont &fonte)
{
    return erp::report::textWidth(fonte, QStringLiteral(" "));
}

// Works out the rectangle the glyphs fill, which is usually smaller than the op's field, so
// printProblems() can compare texts rather than fields that may overlap harmlessly.
Tinta tintaDe(const erp::report::DrawOp &op)
{
    Tinta t;
    t.texto = op.text;
    t.fonte = op.font;
    double largura = 0;
    const QStringList linhas = op.text.split(QLatin1Char('\n'));
    for (const QString &linha : linhas)
        largura = std::max(largura, erp::report::textWidth(op.font, linha));
    double altura = erp::report::lineHeight(op.font) * linhas.size();
    const QRectF &r = op.rect;
    // Wrapped text breaks at the field's width, so it can only be cut in height. Unwrapped text is
    // judged by its widest line. The 0.5 absorbs rounding in the font metrics.
    if (op.textFlags & Qt::TextWordWrap) {
        altura = erp::report::wrappedHeight(op.font, op.text, r.width());
        largura = std::min(largura, r.width());
        t.cortado = altura > r.height() + 0.5;
    } else {
        t.cortado = largura > r.width() + 0.5;
    }
    // Without a flag the text starts at the left and top. In a field from 100 to 160, a text 40
    // wide lies at 120 to 160 when right-aligned and at 110 to 150 when centred.
    double x = r.left();
    if (op.textFlags & Qt::AlignRight)
        x = r.right() - largura;
    else if (op.textFlags & Qt::AlignHCenter)
        x = r.center().x() - largura / 2;
    double y = r.top();
    if (op.textFlags & Qt::AlignBottom)
        y = r.bottom() - altura;
    else if (op.textFlags & Qt::AlignVCenter)
        y = r.center().y() - altura / 2;
    // Clipped to the field, so a text already marked as cut is not also reported against
    // neighbours that its hidden part would have reached.
    t.caixa = QRectF(x, y, largura, altura).intersected(r);
    return t;
}

} // namespace

QStringList printProblems(const erp::report::Document &document, int page)
{
    QStringList problemas;
    const QSizeF folha = document.pageSize();
    for (int p = 0; p < document.pageCount(); ++p) {
        // page counts from 0 and a negative value takes all pages, while the messages count from
        // 1.
        if (page >= 0 && p != page)
            continue;
        std::vector<Tinta> tintas;
        for (const erp::report::DrawOp &op : document.page(p).ops)
            if (op.kind == erp::report::DrawOp::Kind::Text && !op.text.trimmed().isEmpty())
                tintas.push_back(tintaDe(op));
        for (size_t i = 0; i < tintas.size(); ++i) {
            const Tinta &a = tintas[i];
            if (a.cortado)
                problemas << QStringLiteral("page %1: \"%2\" is cut by its field")
                                 .arg(p + 1)
                                 .arg(a.texto);
            if (a.caixa.right() > folha.width() || a.caixa.left() < 0)
                problemas << QStringLiteral("page %1: \"%2\" runs past the page's edge")
                                 .arg(p + 1)
                                 .arg(a.texto);
            for (size_t j = i + 1; j < tintas.size(); ++j) {
                const Tinta &b = tintas[j];
                // Shared height of the two texts, negative when one lies wholly below the other.
                // Up to half of the smaller height they are taken as different lines.
                const double comum = std::min(a.caixa.bottom(), b.caixa.bottom())
                                     - std::max(a.caixa.top(), b.caixa.top());
                const double menor = std::min(a.caixa.height(), b.caixa.height());
                if (comum <= menor / 2)
                    continue;
                // Two headings or two values one space apart read as one text ("Valor Total
                // Div"): they need two. A caption leads into its value ("Emissão: 18/12/2026").
                const Tinta &esquerda = a.caixa.left() <= b.caixa.left() ? a : b;
                const bool legenda = esquerda.texto.endsWith(QLatin1Char(':'))
                                     || esquerda.texto.endsWith(QLatin1Char(' '));
                // The gap is measured in spaces of the wider font. With a space of 3, two values 5
                // apart fall short of 6 and are reported, while a caption ending in ":" needs only
                // 1.
                const double minimo = legenda ? 1.0
                                              : 2 * std::max(espaco(a.fonte), espaco(b.fonte));
                // Horizontal gap from the end of one text to the start of the next. It is negative
                // when they overlap, so texts printed over each other are reported by the same
                // test.
                const double entre = std::max(a.caixa.left(), b.caixa.left())
                                     - std::min(a.caixa.right(), b.caixa.right());
                if (entre < minimo)
                    problemas << QStringLiteral("page %1: \"%2\" and \"%3\" run together")
                                     .arg(p + 1)
                                     .arg(a.texto, b.texto);
            }
        }
    }
    return problemas;
}

void savePicture(const erp::report::Document &document, const QString &name)
{
    // A document without pages has nothing to paint. Otherwise only the first page is saved.
    if (picturesFolder().isEmpty() || document.pageCount() == 0)
        return;
    const QSizeF folha = document.pageSize();
    const double escala = 1.5;
    // The image is enlarged and the painter scaled by the same factor, so the page is drawn in its
    // own units with finer detail: 600x800 becomes 900x1200 pixels.
    QImage imagem(QSize(int(folha.width() * escala), int(folha.height() * escala)),
                  QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the page's ops need not cover all of it.
    imagem.fill(Qt::white);
    QPainter pintor(&imagem);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setRenderHint(QPainter::TextAntialiasing);
    pintor.scale(escala, escala);
    document.paintPage(pintor, 0);
    // The painter has to let go of the image before it is saved.
    pintor.end();
    savePicture(imagem, name);
}

void savePicture(QWidget *window, const QString &name)
{
    if (!picturesFolder().isEmpty())
        savePicture(window->grab().toImage(), name);
}

void checkWindow(QWidget *window, const QString &name, const QStringList &mayElide)
{
    SCOPED_TRACE(name.toStdString());
    // Needed for the checks to mean anything: visita() skips invisible widgets, so a window never
    // shown would pass without a fault.
    if (!window->isVisible())
        window->show();
    // EXPECT rather than ASSERT lets the test go on, so a restless window still gets its picture
    // and its list of faults.
    EXPECT_TRUE(layoutSettles(window)) << "the layout never comes to rest";
    savePicture(window, name);
    for (const QString &p : layoutProblems(window, mayElide))
        ADD_FAILURE() << p.toStdString();
}

void checkPrint(const erp::report::Document &document, const QString &name)
{
    SCOPED_TRACE(name.toStdString());
    // With no pages printProblems() has nothing to go through and returns an empty list, so an
    // empty report would otherwise pass.
    EXPECT_GT(document.pageCount(), 0);
    savePicture(document, name);
    for (const QString &p : printProblems(document))
        ADD_FAILURE() << p.toStdString();
}

} // namespace erp::test
