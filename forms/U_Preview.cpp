/*
 * Shows a laid-out report in a modal window and prints it from there. ExecutaPreview creates the
 * window, publishes it in F_Preview and calls Execute, which hands the document to the viewer and
 * shows the window; a Report is first turned into a document by RenderizaRelatorio. Buttons, menu
 * items and the page box send commands to the viewer, and its signals bring the page number and
 * status text back to the window. Printing goes to AcaoImprime when the caller set one, otherwise
 * to ImprimeDocumento.
 */
#include "forms/U_Preview.h"

#include "core/Error.h"
#include "forms/BaseForms.h"
#include "forms/NumEdit.h"
#include "report/Document.h"
#include "report/Report.h"
#include "report/ReportPreview.h"
#include "ui/Clock.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>

#include <memory>

using erp::forms::MenuItem;
using erp::forms::SpeedButton;
using erp::report::ReportPreview;

TF_Preview *F_Preview = nullptr;

namespace {

// The page box's own key-down and enter events, which the window handles.
class PageBoxEvents : public QObject
{
public:
    // The window is the filter's parent, so Qt deletes the filter with it and m_preview needs no
    // cleanup here.
    explicit PageBoxEvents(TF_Preview *preview)
        : QObject(preview)
        , m_preview(preview)
    {}

protected:
    // Passes the box's events to the window before the box handles them. The key travels by
    // reference, and a handler that sets it to 0 marks it as used up.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            erp::ui::guard([this] { m_preview->NumEdit1Enter(); });
        } else if (event->type() == QEvent::KeyPress) {
            const auto *keyEvent = static_cast<QKeyEvent *>(event);
            int key = keyEvent->key();
            // Enter can throw from NumEdit1Exit when the text is no number, so the call runs
            // inside `guard`, as does the one above.
            erp::ui::guard([&] { m_preview->NumEdit1KeyDown(key, keyEvent->modifiers()); });
            // True stops the event, so an Enter already handled never reaches the box. Other keys
            // keep their value and go on to it: Left scrolls the viewer and is still seen by the
            // edit.
            if (key == 0)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TF_Preview *m_preview; // not owned (parent)
};

// A panel of the toolbar: a caption over its controls.
QHBoxLayout *painel(QWidget *toolBar, const QString &titulo, QWidget **painelCriado)
{
    // Returns the row that takes the controls, and gives the panel through `painelCriado` so the
    // caller can use it as their parent. `toolBar` must already have a layout, and `painelCriado`
    // must not be null.
    auto *panel = new QWidget(toolBar);
    auto *coluna = new QVBoxLayout(panel);
    coluna->setContentsMargins(6, 2, 6, 2);
    coluna->setSpacing(2);
    auto *rotulo = new QLabel(titulo, panel);
    rotulo->setAlignment(Qt::AlignHCenter);
    coluna->addWidget(rotulo);
    auto *linha = new QHBoxLayout;
    linha->setSpacing(2);
    // The row was created without a parent; addLayout makes it part of the column, which then owns
    // it.
    coluna->addLayout(linha);
    toolBar->layout()->addWidget(panel);
    *painelCriado = panel;
    return linha;
}

} // namespace

TF_Preview::TF_Preview(QObject *owner)
    : erp::ui::Form(owner)
{
    setName(QStringLiteral("F_Preview"));
    setCaption(QStringLiteral("Visualização"));
    setWindowState(Qt::WindowMaximized);
    resize(800, 600);

    auto *janela = new QVBoxLayout(this);
    janela->setContentsMargins(0, 0, 0, 0);
    janela->setSpacing(0);

    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // Has to exist before the `painel` calls below, which add their panels through ToolBar1's
    // layout.
    auto *barra = new QHBoxLayout(ToolBar1);
    barra->setContentsMargins(2, 2, 2, 2);
    barra->setSpacing(0);
    janela->addWidget(ToolBar1);

    // Object names are plain ASCII, while captions and hints hold accented letters and so are read
    // as UTF-8.
    auto botaoBarra = [this](const char *name, const char *caption, const char *hint) {
        auto *b = new SpeedButton(ToolBar1,
                                  QString::fromLatin1(name),
                                  QString::fromUtf8(caption),
                                  QString::fromUtf8(hint));
        b->setMinimumSize(87, 50);
        return b;
    };
    B_Sair = botaoBarra("B_Sair", "&Sair", "Fechar a janela");
    B_Imprime = botaoBarra("B_Imprime", "&Imprime", "Imprimir o relatório");
    erp::forms::CriaDivisor(ToolBar1, QStringLiteral("ToolButton1"));

    QWidget *paginacao = nullptr;
    QHBoxLayout *linhaPaginas = painel(ToolBar1, QStringLiteral("Paginação"), &paginacao);
    auto *botoesPaginas = new QWidget(paginacao);
    auto *linhaBotoes = new QHBoxLayout(botoesPaginas);
    linhaBotoes->setContentsMargins(0, 0, 0, 0);
    linhaBotoes->setSpacing(0);
    linhaPaginas->addWidget(botoesPaginas);
    auto botaoPagina = [&](const char *name, const char *hint, QStyle::StandardPixmap glyph) {
        auto *b = new SpeedButton(botoesPaginas,
                                  QString::fromLatin1(name),
                                  QString(),
                                  QString::fromUtf8(hint));
        b->setIcon(style()->standardIcon(glyph));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setMinimumSize(26, 26);
        return b;
    };
    SpeedButton3 = botaoPagina("SpeedButton3", "Primeira página", QStyle::SP_MediaSkipBackward);
    SpeedButton4 = botaoPagina("SpeedButton4", "Página anterior", QStyle::SP_MediaSeekBackward);
    SpeedButton5 = botaoPagina("SpeedButton5", "Próxima página", QStyle::SP_MediaSeekForward);
    SpeedButton6 = botaoPagina("SpeedButton6", "Última página", QStyle::SP_MediaSkipForward);
    NumEdit1 = new TNumEdit(paginacao);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setAlignment(Qt::AlignHCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    // A placeholder until the viewer reports its page through ppViewer1PageChange.
    NumEdit1->setValue(0);
    NumEdit1->setFixedWidth(60);
    linhaPaginas->addWidget(NumEdit1);

    QWidget *zoom = nullptr;
    QHBoxLayout *linhaZoom = painel(ToolBar1, QStringLiteral("Zoom"), &zoom);
    AdrockComboBox1 = new QComboBox(zoom);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    // AdrockComboBox1Change depends on this order: items 0 to 2 are told apart by position, and
    // from item 3 on the text itself is read as a percentage. A new zoom level can be added at the
    // end as a number followed by "%". Adding the first item selects it, which reaches no handler
    // because the signal is bound further down.
    AdrockComboBox1->addItems({QStringLiteral("Largura da Página"),
                               QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"),
                               QStringLiteral("10%"),
                               QStringLiteral("25%"),
                               QStringLiteral("50%"),
                               QStringLiteral("75%"),
                               QStringLiteral("100%"),
                               QStringLiteral("150%")});
    linhaZoom->addWidget(AdrockComboBox1);
    barra->addStretch(1);

    ppViewer1 = new ReportPreview(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    // The only widget of the window's column with a stretch factor, so the viewer takes the height
    // the toolbar and status panel leave.
    janela->addWidget(ppViewer1, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto *status = new QHBoxLayout(Panel1);
    status->setContentsMargins(4, 2, 4, 2);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    status->addWidget(L_Status, 1);
    janela->addWidget(Panel1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Imprime1 = new MenuItem(PopupMenu1,
                            QStringLiteral("Imprime1"),
                            QStringLiteral("Imprime"),
                            QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator();
    Irparapgina1 = new MenuItem(PopupMenu1,
                                QStringLiteral("Irparapgina1"),
                                QStringLiteral("Ir para página ..."),
                                QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = new MenuItem(PopupMenu1,
                         QStringLiteral("Zoom1"),
                         QStringLiteral("Zoom"),
                         QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addSeparator();
    Sair1 = new MenuItem(PopupMenu1,
                         QStringLiteral("Sair1"),
                         QStringLiteral("Sair"),
                         QKeySequence(Qt::Key_Escape));
    // Registers the menu's actions on the window too, so Ctrl+P, Ctrl+G, Ctrl+Z and Esc work while
    // the menu is closed.
    addActions(PopupMenu1->actions());
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, PopupMenu1, [this](const QPoint &at) {
        // The signal gives the point in the window's own coordinates, but `popup` expects screen
        // coordinates.
        PopupMenu1->popup(mapToGlobal(at));
    });

    onShow = [this] { FormShow(); };
    B_Sair->OnClick = [this] { B_SairClick(); };
    B_Imprime->OnClick = [this] { B_ImprimeClick(); };
    SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
    SpeedButton4->OnClick = [this] { SpeedButton4Click(); };
    SpeedButton5->OnClick = [this] { SpeedButton5Click(); };
    SpeedButton6->OnClick = [this] { SpeedButton6Click(); };
    Imprime1->OnClick = [this] { Imprime1Click(); };
    Irparapgina1->OnClick = [this] { Irparapgina1Click(); };
    Zoom1->OnClick = [this] { Zoom1Click(); };
    Sair1->OnClick = [this] { Sair1Click(); };
    erp::ui::bind(AdrockComboBox1,
                  &QComboBox::currentIndexChanged,
                  this,
                  &TF_Preview::AdrockComboBox1Change);
    erp::ui::bind(ppViewer1,
                  &ReportPreview::currentPageChanged,
                  this,
                  &TF_Preview::ppViewer1PageChange);
    erp::ui::bind(ppViewer1,
                  &ReportPreview::statusChanged,
                  this,
                  &TF_Preview::ppViewer1StatusChange);
    // Leaving the box goes to the typed page just as Enter does, since NumEdit1KeyDown calls the
    // same method.
    setExitHandler(NumEdit1, [this] { NumEdit1Exit(); });
    NumEdit1->installEventFilter(new PageBoxEvents(this));
}

TF_Preview::~TF_Preview() = default;

void TF_Preview::Execute(erp::report::Report &Report, erp::report::RowSource *Dados)
{
    // Rendering ends before the window shows, so an exception from it leaves without a preview
    // appearing.
    ppViewer1->setDocument(RenderizaRelatorio(Report, Dados));
    showModal();
}

void TF_Preview::Execute(erp::report::Document Documento)
{
    // The document arrives by value and is moved on, so a caller that passes a temporary or moves
    // its own avoids a copy.
    ppViewer1->setDocument(std::move(Documento));
    showModal();
}

void TF_Preview::FormShow()
{
    Executed = false;
    // The viewer starts at page width anyway; the list only shows it.
    const QSignalBlocker semAplicar(AdrockComboBox1);
    // With signals blocked, AdrockComboBox1Change does not run, so a zoom mode set before the
    // window shows, as ExecutaPreview does for PaginaInteira, stays in force.
    AdrockComboBox1->setCurrentIndex(0);
}

void TF_Preview::AdrockComboBox1Change()
{
    // Qt gives -1 when nothing is selected; no branch below matches that, so the zoom stays as it
    // is.
    const int item = AdrockComboBox1->currentIndex();
    if (item == 0) {
        ppViewer1->setZoomMode(ReportPreview::ZoomMode::PageWidth);
    } else if (item == 1) {
        ppViewer1->setZoomMode(ReportPreview::ZoomMode::WholePage);
    } else if (item == 2) {
        // The same zoom as the "100%" entry, item 7 of the list.
        ppViewer1->setZoomPercent(100);
    } else if (item > 2) {
        QString percentual = AdrockComboBox1->currentText();
        // Drops the percent sign: "75%" becomes "75" and sets a zoom of 75.
        percentual.chop(1);
        ppViewer1->setZoomPercent(percentual.toInt());
    }
    // Gives the focus back to the page box, whose key handler does the scrolling. Otherwise the
    // arrow keys would keep changing the zoom item.
    setActiveControl(NumEdit1);
}

void TF_Preview::ppViewer1PageChange()
{
    // Runs for page changes from any source, so the box also follows the buttons and the keyboard.
    NumEdit1->setValue(ppViewer1->currentPage());
}

void TF_Preview::ppViewer1StatusChange()
{
    L_Status->setText(ppViewer1->statusText());
}

void TF_Preview::NumEdit1Enter()
{
    // The report engine lays every page out before the preview opens, so the page count is
    // already known; the flag only records the first entry of this showing.
    if (!Executed)
        Executed = true;
}

// Moves the viewer to the typed page, both on Enter and when the focus leaves the box.
void TF_Preview::NumEdit1Exit()
{
    const QString texto = NumEdit1->text();
    bool ok = false;
    const int pagina = texto.toInt(&ok);
    // Thrown before the viewer is touched, so text that is no integer, an empty box included,
    // leaves the current page showing.
    if (!ok)
        throw erp::Error(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
    ppViewer1->setCurrentPage(pagina);
    // A number beyond the last page shows the last one; the box shows where the viewer is.
    NumEdit1->setValue(ppViewer1->currentPage());
}

void TF_Preview::NumEdit1KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // Qt adds KeypadModifier to keys of the numeric keypad. Masking it out lets Ctrl+End work from
    // there too, while Ctrl+Shift+End does not count as Ctrl alone.
    const bool soCtrl = (Shift & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit();
        // Tells PageBoxEvents to stop the event. The cases below leave Key alone, so the box
        // receives those keys as well.
        Key = 0;
        break;
    case Qt::Key_PageUp:
        ppViewer1->pageUp();
        break;
    case Qt::Key_PageDown:
        ppViewer1->pageDown();
        break;
    case Qt::Key_End:
        // Ctrl+End goes to the last page of the document, while End alone only scrolls down. Home
        // below mirrors this.
        if (soCtrl)
            ppViewer1->lastPage();
        else
            ppViewer1->scrollToBottom();
        break;
    case Qt::Key_Home:
        if (soCtrl)
            ppViewer1->firstPage();
        else
            ppViewer1->scrollToTop();
        break;
    case Qt::Key_Left:
        ppViewer1->scrollHorizontally(-1);
        break;
    case Qt::Key_Right:
        ppViewer1->scrollHorizontally(1);
        break;
    case Qt::Key_Up:
        ppViewer1->scrollVertically(-1);
        break;
    case Qt::Key_Down:
        ppViewer1->scrollVertically(1);
        break;
    default:
        break;
    }
}

void TF_Preview::SpeedButton3Click()
{
    ppViewer1->firstPage();
}

void TF_Preview::SpeedButton4Click()
{
    ppViewer1->priorPage();
}

void TF_Preview::SpeedButton5Click()
{
    ppViewer1->nextPage();
}

void TF_Preview::SpeedButton6Click()
{
    ppViewer1->lastPage();
}

void TF_Preview::B_ImprimeClick()
{
    // A caller's own print action replaces the standard one completely: no print dialog opens here
    // after it.
    if (AcaoImprime) {
        AcaoImprime();
        return;
    }
    ImprimeDocumento(ppViewer1->document(), this);
}

void TF_Preview::Imprime1Click()
{
    // Goes through the button's handler, so the menu and Ctrl+P also respect AcaoImprime.
    B_ImprimeClick();
}

void TF_Preview::Irparapgina1Click()
{
    // Only moves the focus; the page changes when the user confirms a number or leaves the box.
    setActiveControl(NumEdit1);
}

void TF_Preview::Zoom1Click()
{
    setActiveControl(AdrockComboBox1);
}

void TF_Preview::B_SairClick()
{
    close();
}

void TF_Preview::Sair1Click()
{
    close();
}

void ExecutaPreview(QObject *Dono,
                    erp::report::Report &Report,
                    erp::report::RowSource *Dados,
                    bool PaginaInteira)
{
    // The pointer deletes the window when the function ends, even if Dono is its parent: a deleted
    // QObject removes itself from its parent, so it is not freed twice.
    std::unique_ptr<TF_Preview> preview(erp::ui::create<TF_Preview>(Dono));
    F_Preview = preview.get();
    // Declared after `preview` and so destroyed before it: F_Preview is null by the time the
    // window is deleted. The destructor also runs when rendering or showing throws.
    struct Libera
    {
        ~Libera() { F_Preview = nullptr; }
    } libera;
    // Set before Execute, which returns only after the modal window has closed.
    if (PaginaInteira)
        preview->ppViewer1->setZoomMode(ReportPreview::ZoomMode::WholePage);
    preview->Execute(Report, Dados);
}

void ExecutaPreview(QObject *Dono,
                    erp::report::Document Documento,
                    const QString &Titulo,
                    std::function<void()> Imprime)
{
    std::unique_ptr<TF_Preview> preview(erp::ui::create<TF_Preview>(Dono));
    F_Preview = preview.get();
    struct Libera
    {
        ~Libera() { F_Preview = nullptr; }
    } libera;
    preview->setCaption(Titulo);
    // An empty function leaves AcaoImprime empty, and B_ImprimeClick then prints the document
    // itself.
    preview->AcaoImprime = std::move(Imprime);
    preview->Execute(std::move(Documento));
}

erp::report::Document RenderizaRelatorio(erp::report::Report &Report, erp::report::RowSource *Dados)
{
    // Remembers the report's print date and puts it back when the function ends, by return or by
    // exception. The pages are rendered before the destructor runs, so they keep the date used for
    // them.
    struct DataImpressao
    {
        erp::report::Report &report;
        QDateTime anterior;
        ~DataImpressao() { report.setPrintDateTime(anterior); }
    } data{Report, Report.printDateTime()};
    // Only a report without a date gets the current time. Its invalid date is restored afterwards,
    // so the next rendering takes a new time; a date set by the caller is used as it is.
    if (!data.anterior.isValid())
        Report.setPrintDateTime(erp::ui::localNow());
    return Report.render(Dados);
}

bool ImprimeDocumento(const erp::report::Document &Documento, QWidget *Pai)
{
    QPrinter impressora(QPrinter::HighResolution);
    // The dialog works on `impressora` directly, so the chosen printer, copies and page range are
    // already in it when the document prints.
    QPrintDialog dialogo(&impressora, Pai);
    dialogo.setObjectName(QStringLiteral("PrintDialog"));
    dialogo.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // Keeps the range valid for a document without pages: a count of 0 gives 1 to 1, a count of 12
    // gives 1 to 12.
    dialogo.setMinMax(1, std::max(1, Documento.pageCount()));
    // Cancelling returns false with nothing sent to the printer. True means that the dialog was
    // accepted and `print` returned; it carries no result from the printer.
    if (erp::ui::dialogs().runModal(&dialogo) != erp::ui::Result::Ok)
        return false;
    Documento.print(impressora);
    return true;
}
