#include "U_Erro.h"

#include "U_Datamodule_Library.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "ui/Handlers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

TF_Erro *F_Erro = nullptr;

namespace {

const QString MarcaContabilizacao = QStringLiteral("CTB_ONLINE");
const QString TextoConexaoPerdida = QStringLiteral("Conexão com o banco de dados perdida.");

/// The SQLSTATE of a database error; empty for any other error.
QString EstadoSql(std::exception_ptr E)
{
    try {
        std::rethrow_exception(E);
    } catch (const erp::db::DbError &e) {
        return e.sqlState();
    } catch (...) {
        return {};
    }
}

/// A failed accounting posting: an application error raised on purpose by the database's own
/// routines (SQLSTATE P0001) carrying the mark. Text a user typed may reach other errors' messages
/// (a conversion error repeats its input), so the mark alone proves nothing.
bool ErroContabilizacao(std::exception_ptr E, const QString &mensagem)
{
    return EstadoSql(E) == QLatin1String("P0001")
           && mensagem.contains(MarcaContabilizacao, Qt::CaseSensitive);
}

/// The connection is gone: the error says so, or libpq reports the connection bad.
bool ConexaoPerdida(std::exception_ptr E)
{
    if (erp::db::errorKindFor(EstadoSql(E)) == erp::db::ErrorKind::ConnectionLost)
        return true;
    return DataModule_Library && DataModule_Library->Database1->connectionLost();
}

/// Runs statements as one unit, as the database's blocks always ran: whole or not at all.
void ExecutaBloco(const QStringList &comandos)
{
    erp::db::Database &db = DataBase();
    db.transact([&] {
        for (const QString &comando : comandos) {
            erp::db::Query Q(&db);
            Q.setSql({comando});
            Q.execSql();
        }
    });
}

QPixmap Fundo(const QSize &tamanho)
{
    QPixmap fundo(tamanho);
    fundo.fill(Qt::white);
    QPainter p(&fundo);
    QLinearGradient faixa(0, 0, 0, 40);
    faixa.setColorAt(0, QColor(0x1f, 0x3a, 0x68));
    faixa.setColorAt(1, QColor(0x3d, 0x6a, 0xb0));
    p.fillRect(QRect(0, 0, tamanho.width(), 40), faixa);
    p.setPen(QColor(0x9a, 0xa8, 0xbc));
    p.drawRect(fundo.rect().adjusted(0, 0, -1, -1));
    return fundo;
}

} // namespace

TF_Erro::TF_Erro(QObject *owner)
    : erp::ui::Form(owner)
    , Image1(new QLabel(this))
    , Image2(new QLabel(this))
    , Memo1(new QPlainTextEdit(this))
    , SpeedButton1(new QToolButton(this))
    , PopupMenu1(new QMenu(this))
    , Copiarinformaestcnicas1(new QAction(QStringLiteral("Copiar informações técnicas"), this))
    , Fechar1(new QAction(QStringLiteral("Fechar"), this))
{
    setName(QStringLiteral("F_Erro"));
    setCaption(QStringLiteral("Mensagem"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(440, 210);
    QPalette branco = palette();
    branco.setColor(QPalette::Window, Qt::white);
    setPalette(branco);
    setAutoFillBackground(true);

    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Image1->setPixmap(Fundo(size()));

    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(16, 56, 48, 48);
    Image2->setAttribute(Qt::WA_TranslucentBackground);
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));

    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(80, 52, 344, 110);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setGeometry(344, 172, 80, 26);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setAutoRaise(true);

    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));
    Fechar1->setShortcutContext(Qt::WindowShortcut);
    PopupMenu1->addAction(Copiarinformaestcnicas1);
    PopupMenu1->addAction(Fechar1);
    // The menu's shortcuts work while the window is up, as the menu's owner passes them on.
    addAction(Fechar1);

    erp::ui::bind(SpeedButton1, &QToolButton::clicked, this, &TF_Erro::SpeedButton1Click);
    erp::ui::bind(Fechar1, &QAction::triggered, this, &TF_Erro::SpeedButton1Click);
    erp::ui::bind(Copiarinformaestcnicas1,
                  &QAction::triggered,
                  this,
                  &TF_Erro::Copiarinformaestcnicas1Click);
    erp::ui::bind(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupMenu1->popup(Memo1->mapToGlobal(pos));
    });
}

void TF_Erro::showEvent(QShowEvent *event)
{
    if (const QScreen *tela = screen())
        move(tela->availableGeometry().center() - rect().center());
    erp::ui::Form::showEvent(event);
}

void TF_Erro::resizeEvent(QResizeEvent *event)
{
    Image1->setGeometry(rect());
    Image1->setPixmap(Fundo(size()));
    erp::ui::Form::resizeEvent(event);
}

void TF_Erro::Translate(QObject *Sender, std::exception_ptr E)
{
    const QString mensagem = erp::ui::exceptionText(E);
    if (ErroContabilizacao(E, mensagem)) {
        ProcessaInconsistenciaContabil();
        return;
    }
    sMensagemTecnica = mensagem;
    // Over a lost connection the database cannot be asked for its message.
    Memo1->setPlainText(ConexaoPerdida(E) ? TextoConexaoPerdida : MensagemUsuario(mensagem));
    showModal();
}

QString TF_Erro::MensagemUsuario(const QString &mensagem) const
{
    try {
        erp::db::Query Q(&DataBase());
        Q.setSql({QStringLiteral("select nuvra.pkg_erro__mensagem_erro(:1) as mensagem")});
        Q.setParam(QStringLiteral("1"), erp::Value(mensagem));
        Q.open();
        const QString texto = Q.fieldByName(QStringLiteral("mensagem")).asString();
        return texto.isEmpty() ? mensagem : texto;
    } catch (const std::exception &) {
        return mensagem;
    }
}

void TF_Erro::ProcessaInconsistenciaContabil()
{
    ExecutaBloco(
        {QStringLiteral("SELECT NUVRA_FIS.PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA()")});
    std::exception_ptr falha;
    try {
        F_ProcessarContabilizacaoInconsistencia
            = erp::ui::create<TF_ProcessarContabilizacaoInconsistencia>(qApp);
        erp::db::Query *consulta = F_ProcessarContabilizacaoInconsistencia->Q_Inconsistencia;
        consulta->close();
        consulta->open();
        if (!consulta->isEmpty())
            F_ProcessarContabilizacaoInconsistencia->showModal();
    } catch (...) {
        falha = std::current_exception();
    }
    delete F_ProcessarContabilizacaoInconsistencia;
    F_ProcessarContabilizacaoInconsistencia = nullptr;
    // The reset runs whatever became of the list; a failure of the list is the one reported.
    try {
        ExecutaBloco(
            {QStringLiteral("SELECT NUVRA_FIS.PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA()"),
             QStringLiteral("DELETE FROM NUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO")});
    } catch (...) {
        if (!falha)
            throw;
    }
    if (falha)
        std::rethrow_exception(falha);
}

void TF_Erro::SpeedButton1Click()
{
    setModalResult(erp::ui::Result::Ok);
}

QString TF_Erro::TextoInformacoesTecnicas() const
{
    // The memo's whole text ends with its own line break, which makes the empty line before the
    // technical part.
    const QString memo = Memo1->toPlainText();
    const QString textoMemo = memo.isEmpty() ? QString() : memo + QLatin1Char('\n');
    return QStringLiteral("****** Mensagem Exibida ******\n") + textoMemo
           + QStringLiteral("\n****** Mensagem Técnica ******\n") + sMensagemTecnica;
}

void TF_Erro::Copiarinformaestcnicas1Click()
{
    QGuiApplication::clipboard()->setText(TextoInformacoesTecnicas());
}
