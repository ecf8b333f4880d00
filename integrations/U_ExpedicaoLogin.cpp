/*
 * Asks for a user and password again and lets a release through only if two checks pass in order:
 * the password against the server, then the release right in the staff table. The outcome is left
 * in `Conectou`, which is cleared at each showing and set only at the end of `B_OKClick`, so
 * closing the window in another way leaves it false. A failed check keeps the window open for
 * another try. `LiberaPedidoSemSintegra` also stands alone, for callers that need the right
 * without a login.
 */
#include "U_ExpedicaoLogin.h"

#include "Rotinas.h"
#include "U_Datamodule_Library.h"

#include "db/Database.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

using erp::Value;
using erp::db::Query;

bool LiberaPedidoSemSintegra(const QString &Usuario)
{
    Query Q(&DataBase());
    Q.setSql({QStringLiteral("SELECT LIBERA_PEDIDO_SEM_SINTEGRA FROM NUVRA_RH.FUNCIONARIO"),
              QStringLiteral(" WHERE USERNAME = :USUARIO")});
    Q.setParam(QStringLiteral("USUARIO"), Value(Usuario));
    Q.open();
    // The order matters: the field is read only once a row is known to exist. A null or any number
    // other than 1 means no right.
    return !Q.isEmpty() && !Q.field(0).isNull() && Q.field(0).asInteger() == 1;
}

TF_ExpedicaoLogin::TF_ExpedicaoLogin(QObject *owner)
    : TFilter(owner)
{
    setName(QStringLiteral("F_ExpedicaoLogin"));
    setCaption(QStringLiteral("Login"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32));
    Cliente->addWidget(Image1);
    Label1 = new QLabel(QStringLiteral("Digite o nome do usuário e a senha"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Cliente->addWidget(Label1);
    auto *campos = new QFormLayout;
    Usuario = new QLineEdit(this);
    Usuario->setObjectName(QStringLiteral("Usuario"));
    campos->addRow(QStringLiteral("&Usuário"), Usuario);
    Senha = new QLineEdit(this);
    Senha->setObjectName(QStringLiteral("Senha"));
    Senha->setEchoMode(QLineEdit::Password);
    campos->addRow(QStringLiteral("&Senha"), Senha);
    Cliente->addLayout(campos);

    Database_Login = new erp::db::Database(this);
    Database_Login->setObjectName(QStringLiteral("Database_Login"));
    Database_Login->setDatabaseName(QStringLiteral("Database_Login"));

    onShow = [this] { FormShow(); };
    onKeyDown = [this](int &key, Qt::KeyboardModifiers) { FormKeyDown(key); };
    setExitHandler(Usuario, [this] { UsuarioExit(); });
    setExitHandler(Senha, [this] { SenhaExit(); });
    B_OK->OnClick = [this] { B_OKClick(); };
}

TF_ExpedicaoLogin::~TF_ExpedicaoLogin() = default;

void TF_ExpedicaoLogin::FormShow()
{
    // Proposes the current database user and puts the focus on the password. Another name may be
    // typed, and the checks then apply to that one.
    Usuario->setText(UsuarioBanco());
    setActiveControl(Senha);
    Conectou = false;
}

void TF_ExpedicaoLogin::FormKeyDown(int &Key)
{
    if (Key == Qt::Key_Escape) {
        Key = 0;
        B_Cancela->Click();
    }
}

void TF_ExpedicaoLogin::UsuarioExit()
{
    Usuario->setText(Usuario->text().toUpper());
}

void TF_ExpedicaoLogin::SenhaExit()
{
    // Leaving the field with a password typed submits the login. An empty field does not, so the
    // user can move on to Cancel without an error message.
    if (!Senha->text().isEmpty())
        B_OK->Click();
}

void TF_ExpedicaoLogin::B_OKClick()
{
    // The same normalised name serves both the password check and the lookup of the right, so the
    // two cannot concern different users. The password is passed on exactly as typed.
    const QString usuario = Usuario->text().trimmed().toUpper();
    // Only the typed user and password, to the server the module works on, and only a login the
    // server checked by its password counts.
    const bool senhaConferida = SenhaConferida(*Database_Login, usuario, Senha->text());

    if (!senhaConferida) {
        Conectou = false;
        erp::ui::messageDlg(QStringLiteral("Senha e usuário não combinam !"),
                            erp::ui::Icon::Error,
                            {erp::ui::Result::Ok});
        Current_User.clear();
        setActiveControl(Senha);
        return;
    }

    // The release is the typed user's: his own right must allow it.
    if (!LiberaPedidoSemSintegra(usuario)) {
        Conectou = false;
        erp::ui::messageDlg(QStringLiteral("Usuário sem permissão para Liberar Romaneio"),
                            erp::ui::Icon::Warning,
                            {erp::ui::Result::Ok});
        Current_User.clear();
        setActiveControl(Senha);
        return;
    }

    Conectou = true;
    Current_User = UsuarioBanco();
    Codigo_User = CodigoUsuarioBanco();
    close();
}
