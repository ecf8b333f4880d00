/*
 * Asks for a user name and password and leaves the outcome in conectou and current_user, to be
 * read after the dialog closes. Showing it runs a query on the main connection and fills in the
 * user name; OK, or Enter in the password, checks the pair through the separate Database_Login.
 * Success closes the dialog, while failure keeps it open for another try. The cancel paths clear
 * conectou but leave current_user as it was, so the name counts only when conectou is true.
 */
#include "orders/U_Login_Confirmacao.h"

#include "Rotinas.h"
#include "U_Datamodule_Library.h"

#include "db/Database.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include <QAction>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using erp::Value;
using erp::db::Query;

TF_Login_Confirmacao *F_Login_Confirmacao = nullptr;

TF_Login_Confirmacao::TF_Login_Confirmacao(QObject *owner)
    : TFilter(owner)
{
    setName(QStringLiteral("F_Login_Confirmacao"));
    setCaption(QStringLiteral("Login"));
    // Masks out just the minimize and maximize hints; the window's other flags stay as the base
    // class set them.
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    Label1 = new QLabel(QStringLiteral("Digite o nome do usuário e a senha"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Cliente->addWidget(Label1);
    auto *campos = new QFormLayout;
    Usuario = new QLineEdit(this);
    Usuario->setObjectName(QStringLiteral("Usuario"));
    erp::forms::DefineCaixa(Usuario, erp::forms::Caixa::Maiusculas);
    campos->addRow(QStringLiteral("Usuário"), Usuario);
    Senha = new QLineEdit(this);
    Senha->setObjectName(QStringLiteral("Senha"));
    Senha->setEchoMode(QLineEdit::Password);
    erp::forms::DefineCaixa(Senha, erp::forms::Caixa::Minusculas);
    campos->addRow(QStringLiteral("Senha"), Senha);
    Cliente->addLayout(campos);

    Query1 = new Query(&DataBase(), this);
    Query1->setObjectName(QStringLiteral("Query1"));
    // A constant select: its row is never read, and opening it serves only to exercise the main
    // connection.
    Query1->setSql({QStringLiteral("SELECT /*PRG #4760*/ 1")});
    // A connection of its own, so trying the typed credentials does not replace the session that
    // DataBase() holds.
    Database_Login = new erp::db::Database(this);
    Database_Login->setObjectName(QStringLiteral("Database_Login"));
    Database_Login->setDatabaseName(QStringLiteral("Database_Senha"));

    auto *cancelar = new QAction(QStringLiteral("Cancel"), this);
    cancelar->setShortcut(Qt::Key_Escape);
    // Window scope lets Escape cancel wherever the focus is in the dialog, not just in the two
    // edits.
    cancelar->setShortcutContext(Qt::WindowShortcut);
    addAction(cancelar);
    erp::ui::bind(cancelar, &QAction::triggered, this, [this] { BitBtn2Click(); });

    // FormActivate runs here after FormShow, so each show replaces the user name left in the edit
    // by an earlier one.
    onShow = [this] {
        FormShow();
        FormActivate();
    };
    onClose = [this](erp::ui::CloseAction &action) { FormClose(action); };
    onKeyPress = [this](QChar &key) { FormKeyPress(key); };
    setExitHandler(Usuario, [this] { UsuarioExit(); });
    B_OK->OnClick = [this] { B_OKClick(); };
    B_Cancela->OnClick = [this] { B_CancelaClick(); };
    Usuario->installEventFilter(this);
    Senha->installEventFilter(this);
}

TF_Login_Confirmacao::~TF_Login_Confirmacao() = default;

// Passes key presses in the two edits to their handlers, which take the key by reference and set
// it to 0 to consume it. Enter in Senha comes back as 0, differs from the saved value and stops
// here; a letter comes back unchanged and goes on to the base class and the edit.
bool TF_Login_Confirmacao::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == Usuario || watched == Senha)) {
        int key = static_cast<QKeyEvent *>(event)->key();
        const int antes = key;
        erp::ui::guard([&] {
            if (watched == Usuario)
                UsuarioKeyDown(key);
            else
                SenhaKeyDown(key);
        });
        if (key != antes)
            return true;
    }
    return TFilter::eventFilter(watched, event);
}

bool TF_Login_Confirmacao::permiteClienteDevRomaneio()
{
    Query q(&DataBase());
    q.setSql({QStringLiteral("SELECT PERMITE_CLIENTE_DEV_ROMANEIO FROM NUVRA_RH.FUNCIONARIO"),
              QStringLiteral(" WHERE USERNAME = :USUARIO")});
    // The name comes from the dialog behind the global pointer when there is one, otherwise from
    // this instance.
    const QString usuario = F_Login_Confirmacao != nullptr ? F_Login_Confirmacao->Usuario->text()
                                                           : Usuario->text();
    q.setParam(QStringLiteral("USUARIO"), Value(usuario));
    q.open();
    // No matching employee, a null flag or a value other than 1 all give false. The order matters:
    // the field is read only after a row and a non-null value are known to exist.
    return !q.isEmpty() && !q.field(0).isNull() && q.field(0).asInteger() == 1;
}

void TF_Login_Confirmacao::FormActivate()
{
    Usuario->setText(UsuarioBanco());
}

void TF_Login_Confirmacao::FormShow()
{
    // the main connection is open before anyone types
    Query1->close();
    Query1->open();
}

void TF_Login_Confirmacao::FormClose(erp::ui::CloseAction &)
{
    // Runs on confirmed and cancelled closings alike, so neither the login connection nor its
    // parameters outlast the dialog. Callers must not count on Database_Login afterwards.
    Database_Login->close();
    Database_Login->setParams({});
}

void TF_Login_Confirmacao::FormKeyPress(QChar &)
{
    // Enter does not move on: in the password it confirms.
}

void TF_Login_Confirmacao::UsuarioExit()
{
    // A name typed as "maria" becomes "MARIA" once the focus leaves the edit.
    Usuario->setText(Usuario->text().toUpper());
}

void TF_Login_Confirmacao::UsuarioKeyDown(int &Key)
{
    if (Key == Qt::Key_Escape) {
        Key = 0;
        B_Cancela->Click();
    }
}

void TF_Login_Confirmacao::SenhaKeyDown(int &Key)
{
    // Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter, so both are
    // tested. Key is zeroed before the click, which marks it as consumed for eventFilter.
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        Key = 0;
        B_OK->Click();
    } else if (Key == Qt::Key_Escape) {
        Key = 0;
        B_Cancela->Click();
    }
}

void TF_Login_Confirmacao::B_OKClick()
{
    Query1->close();
    Query1->open();
    // Only a login the server checked by its password confirms: a server that lets a user in
    // without one would otherwise take any password.
    if (SenhaConferida(*Database_Login, Usuario->text().trimmed(), Senha->text())) {
        // Trimmed the same way as the name passed to the check, so the stored name is exactly the
        // one that was confirmed. Both results are set before close(), so code reacting to the
        // closing already sees them.
        current_user = Usuario->text().trimmed();
        conectou = true;
        close();
        return;
    }
    // Clears a success left from an earlier use of the same instance; the dialog stays open and
    // the focus returns to the password.
    conectou = false;
    erp::ui::messageDlg(QStringLiteral("Senha e usuário não combinam !"),
                        erp::ui::Icon::Error,
                        {erp::ui::Result::Ok});
    setActiveControl(Senha);
}

void TF_Login_Confirmacao::B_CancelaClick()
{
    // The base handler runs first and conectou is cleared after it, so the dialog ends as not
    // confirmed whatever the base did.
    TFilter::B_CancelaClick();
    conectou = false;
    close();
}

// Reached through the Escape action; it cancels as B_CancelaClick does, but without the base class
// handler.
void TF_Login_Confirmacao::BitBtn2Click()
{
    conectou = false;
    close();
}
