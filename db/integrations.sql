-- Payment links and registry lookups: the e-document manager settings, the registry reply cache,
-- cities and postal codes, customer occurrences and block history, loads and the registry letters of
-- the orders; the table-driven REST layer (APIs, their operations and the call log), billing species,
-- receivable titles, the card-payment history and the order columns the payment link writes. Tables
-- that point at an order carry an index but no foreign key to it, so the demo generator can still
-- empty the order tables at once. Every statement can run again without harm: tables are created
-- "if not exists" and columns added one by one when missing. The order files come after this one and
-- add only their own columns to these tables.

-- Digits of a text (empty text for none, as Oracle's null-for-empty reads back).
create or replace function nuvra.so_numero(p_texto text) returns text
    language sql immutable parallel safe
as $$
    select regexp_replace(coalesce(p_texto, ''), '[^0-9]', '', 'g')
$$;

------------------------------------------------------------------------------------------------------
-- E-document manager settings of each company.
------------------------------------------------------------------------------------------------------

alter table nuvra_fis.empresa add column if not exists cgc varchar(18);

create table if not exists nuvra_nfe.parametros (
    codigo_empresa  numeric primary key  -- a company of nuvra_fis.empresa
);
alter table nuvra_nfe.parametros add column if not exists edoc_host varchar(200);
alter table nuvra_nfe.parametros add column if not exists edoc_porta numeric(5);
alter table nuvra_nfe.parametros add column if not exists edoc_grupo varchar(60);
alter table nuvra_nfe.parametros add column if not exists edoc_usuario varchar(60);
alter table nuvra_nfe.parametros add column if not exists edoc_senha varchar(100);

-- Registry replies, reused for one day; shared by every session.
create table if not exists nuvra.cache_cadastro (
    cnpj  varchar(60) not null,
    uf    varchar(2) not null,
    xml   varchar(4000),
    data  timestamp(0) not null default localtimestamp(0)
);
create index if not exists ix_cache_cadastro on nuvra.cache_cadastro (cnpj, uf, data);

------------------------------------------------------------------------------------------------------
-- Customers: state registration, occurrences and block history.
------------------------------------------------------------------------------------------------------

alter table nuvra_fin.cliente add column if not exists inscricao_estadual varchar(20);
create index if not exists ix_cliente_cgc_numero on nuvra_fin.cliente (nuvra.so_numero(cgc));

-- TIPO_CONSULTA 'Z': a registry lookup, its reply in ARQUIVO.
create sequence if not exists nuvra_fin.sq_ocorrencia_cliente start with 1000000000;
create table if not exists nuvra_fin.ocorrencia_cliente (
    sequencial_ocorrencia_cliente  numeric primary key
        default nextval('nuvra_fin.sq_ocorrencia_cliente')
);
alter table nuvra_fin.ocorrencia_cliente add column if not exists codigo_cliente numeric;
alter table nuvra_fin.ocorrencia_cliente add column if not exists data timestamp(0);
alter table nuvra_fin.ocorrencia_cliente add column if not exists tipo_consulta varchar(1);
alter table nuvra_fin.ocorrencia_cliente add column if not exists tipo_ocorrencia numeric;
alter table nuvra_fin.ocorrencia_cliente add column if not exists historico varchar(4000);
alter table nuvra_fin.ocorrencia_cliente add column if not exists data_criacao timestamp(0);
alter table nuvra_fin.ocorrencia_cliente add column if not exists usuario varchar(30);
alter table nuvra_fin.ocorrencia_cliente add column if not exists nome_arquivo varchar(100);
alter table nuvra_fin.ocorrencia_cliente add column if not exists arquivo text;
create index if not exists ix_ocorrencia_cliente_cliente on nuvra_fin.ocorrencia_cliente (codigo_cliente);

-- TIPO 'B' blocks the customer; the latest row (greatest DATA, then greatest ID) is his state.
-- TIPO_MOTIVO 7: not active in the taxpayer registry.
create sequence if not exists nuvra_fin.sq_historico_bloqueio_cliente start with 1000000000;
create table if not exists nuvra_fin.historico_bloqueio_cliente (
    id_historico_bloqueio  numeric primary key
        default nextval('nuvra_fin.sq_historico_bloqueio_cliente')
);
alter table nuvra_fin.historico_bloqueio_cliente add column if not exists data timestamp(0);
alter table nuvra_fin.historico_bloqueio_cliente add column if not exists motivo varchar(200);
alter table nuvra_fin.historico_bloqueio_cliente add column if not exists tipo varchar(1);
alter table nuvra_fin.historico_bloqueio_cliente add column if not exists codigo_cliente numeric;
alter table nuvra_fin.historico_bloqueio_cliente add column if not exists usuario varchar(30);
alter table nuvra_fin.historico_bloqueio_cliente add column if not exists tipo_motivo numeric;
create index if not exists ix_historico_bloqueio_cliente
    on nuvra_fin.historico_bloqueio_cliente (codigo_cliente, data, id_historico_bloqueio);

------------------------------------------------------------------------------------------------------
-- Cities and postal codes (CEP with its hyphen, NNNNN-NNN).
------------------------------------------------------------------------------------------------------

create sequence if not exists nuvra_fin.sq_cidade start with 1000000000;
create table if not exists nuvra_fin.cidade (
    id_cidade  numeric primary key default nextval('nuvra_fin.sq_cidade')
);
alter table nuvra_fin.cidade add column if not exists codigo numeric;
alter table nuvra_fin.cidade add column if not exists descricao varchar(100);
alter table nuvra_fin.cidade add column if not exists uf varchar(2);
alter table nuvra_fin.cidade add column if not exists codigo_municipio_ibge numeric;
create index if not exists ix_cidade_uf_descricao on nuvra_fin.cidade (uf, descricao);
create index if not exists ix_cidade_ibge on nuvra_fin.cidade (codigo_municipio_ibge);

create table if not exists nuvra_fin.cep (
    cep  varchar(9) primary key
);
alter table nuvra_fin.cep add column if not exists logradouro varchar(100);
alter table nuvra_fin.cep add column if not exists codigo_cidade numeric;
alter table nuvra_fin.cep add column if not exists bairro varchar(100);

------------------------------------------------------------------------------------------------------
-- Loads and the registry letters of the orders ('H' enabled, 'B' blocked, 'N' not consulted,
-- 'F' enabled by hand). LOCAL_EXPEDICAO: where a load or an order is dispatched from.
------------------------------------------------------------------------------------------------------

create sequence if not exists nuvra_ven.sq_romaneio start with 1000000000;
create table if not exists nuvra_ven.romaneio (
    sequencial_romaneio  numeric primary key default nextval('nuvra_ven.sq_romaneio')
);
alter table nuvra_ven.romaneio add column if not exists local_expedicao varchar(1);
alter table nuvra_ven.romaneio add column if not exists expedido numeric(1) default 0;
alter table nuvra_ven.romaneio add column if not exists observacoes varchar(4000);

alter table nuvra_ven.pedido add column if not exists sequencial_romaneio numeric;
alter table nuvra_ven.pedido add column if not exists local_expedicao varchar(1);
alter table nuvra_ven.pedido add column if not exists codigo_cliente_remessa numeric;
alter table nuvra_ven.pedido add column if not exists situacao_sefaz_expedicao varchar(1);
alter table nuvra_ven.pedido add column if not exists situacao_sefaz_remessa varchar(1);
alter table nuvra_ven.pedido add column if not exists situacao_sintegra varchar(1);
create index if not exists ix_pedido_romaneio on nuvra_ven.pedido (sequencial_romaneio)
    where sequencial_romaneio is not null;

------------------------------------------------------------------------------------------------------
-- The REST layer: one row per outside API, one per operation of it, one per logged call.
------------------------------------------------------------------------------------------------------

-- URL: base address; USUARIO/SENHA: Basic credentials, also used to obtain tokens; TOKEN: the
-- current bearer token, used until VALIDADE_TOKEN.
create sequence if not exists nuvra_mat.sq_integracao_api start with 1000000000;
create table if not exists nuvra_mat.integracao_api (
    id_integracao_api  numeric primary key default nextval('nuvra_mat.sq_integracao_api'),
    nome               varchar(100),
    url                varchar(1000),
    usuario            varchar(200),
    senha              varchar(200),
    token              varchar(4000),
    validade_token     timestamp(0)
);

-- The API's new token and its validity, the one write users make to an API's row: the row's URL
-- and credentials stay out of their reach.
create or replace function nuvra_mat.grava_token_integracao_api(
    p_id_integracao_api numeric, p_token varchar, p_validade_token timestamp)
    returns void
    language plpgsql security definer
    set search_path = pg_catalog, pg_temp
as $$
begin
    update nuvra_mat.integracao_api
       set token = p_token, validade_token = p_validade_token
     where id_integracao_api = p_id_integracao_api;
    if not found then
        raise exception 'API de integração % não encontrada.', p_id_integracao_api
            using errcode = 'P0001';
    end if;
end
$$;

-- NOME_RECURSO: the operation's name (compared ignoring case); STORED_PROCEDURE: its service path
-- on the API; PONTEIRO_INTEGRACAO and ULTIMA_MENSAGEM: when the last call was made and how it went.
create sequence if not exists nuvra_mat.sq_integracao_recurso start with 1000000000;
create table if not exists nuvra_mat.integracao_recurso (
    id_integracao_recurso  numeric primary key default nextval('nuvra_mat.sq_integracao_recurso'),
    id_integracao_api      numeric not null references nuvra_mat.integracao_api,
    nome_recurso           varchar(100) not null,
    stored_procedure       varchar(1000),
    frequencia             numeric,
    id_job                 numeric,
    ponteiro_integracao    timestamp(0),
    ultima_mensagem        varchar(200),
    resolve_automatico     numeric(1)
);
create index if not exists ix_integracao_recurso_nome
    on nuvra_mat.integracao_recurso (id_integracao_api, upper(nome_recurso));

-- One row per logged call. RESOLVE_INTEGRACAO: 0 done, 1 pending. JSON_RETORNO and
-- MENSAGEM_RETORNO hold the same text (the reply, or the error JSON).
create sequence if not exists nuvra_mat.sq_integracao_log start with 1000000000;
create table if not exists nuvra_mat.integracao_log (
    id_integracao_log      numeric primary key,
    id_integracao_recurso  numeric not null references nuvra_mat.integracao_recurso,
    timestamp_log          timestamp(0),
    identificador          varchar(30),
    chave                  varchar(100),
    situacao               varchar(100),
    resolve_integracao     numeric(1),
    id_resolve_integracao  numeric,
    json_envio             text,
    json_retorno           text,
    mensagem_retorno       text
);
create index if not exists ix_integracao_log_recurso on nuvra_mat.integracao_log (id_integracao_recurso);

------------------------------------------------------------------------------------------------------
-- Billing species and receivable titles
------------------------------------------------------------------------------------------------------

-- TIPO 'CT': card; 'CO'/'CA': receivables checked for overdue debts. TIPO_INTEGRACAO_API 1: card
-- payment link through the API ID_INTEGRACAO_API.
create sequence if not exists nuvra_fin.sq_especie_cobranca start with 1000000000;
create table if not exists nuvra_fin.especie_cobranca (
    id_especie_cobranca  numeric primary key default nextval('nuvra_fin.sq_especie_cobranca')
);
alter table nuvra_fin.especie_cobranca
    add column if not exists descricao varchar(60),
    add column if not exists tipo varchar(2),
    add column if not exists tipo_integracao_api numeric(1),
    add column if not exists id_integracao_api numeric,
    add column if not exists id_auto_texto_integracao numeric;

create sequence if not exists nuvra_fin.sq_titulo_receber start with 1000000000;
create table if not exists nuvra_fin.titulo_receber (
    id_titulo_receber  numeric primary key default nextval('nuvra_fin.sq_titulo_receber')
);
alter table nuvra_fin.titulo_receber
    add column if not exists valor numeric(15,2);

-- The titles an order's invoices generated.
create sequence if not exists nuvra_fin.sq_relacionamento_titulo_receber start with 1000000000;
create table if not exists nuvra_fin.relacionamento_titulo_receber (
    id_relacionamento_titulo_receber  numeric primary key
        default nextval('nuvra_fin.sq_relacionamento_titulo_receber')
);
alter table nuvra_fin.relacionamento_titulo_receber
    add column if not exists id_titulo_receber numeric references nuvra_fin.titulo_receber,
    add column if not exists sequencial_pedido numeric;
create index if not exists ix_relacionamento_titulo_receber_pedido
    on nuvra_fin.relacionamento_titulo_receber (sequencial_pedido);

------------------------------------------------------------------------------------------------------
-- The payment link on orders, items and products
------------------------------------------------------------------------------------------------------

-- ID_LINK, URL_LINK: the order's payment link; ORDER_NUMBER_LINK: the provider's order number once
-- paid through it; CARTAO_SITUACAO: 'P' awaiting, 'A' approved, 'R' refused, 'C' cancelled.
-- PERC_PRE_AUTORIZACAO: the margin added to the pre-authorised amount, in percent.
alter table nuvra_ven.pedido
    add column if not exists id_especie_cobranca numeric references nuvra_fin.especie_cobranca,
    add column if not exists id_link varchar(100),
    add column if not exists url_link varchar(1000),
    add column if not exists order_number_link varchar(100),
    add column if not exists cartao_situacao char(1),
    add column if not exists data_alteracao timestamp(0),
    add column if not exists perc_pre_autorizacao numeric(7,4);

-- EXPEDIDO 1 once shipped; EMBALAGEM 'L' for an item weighed on shipping; TIPO_UNIDADE_MEDIDA 'U'
-- when sold by the unit, 'P' by weight.
alter table nuvra_ven.item_pedido
    add column if not exists expedido numeric(1),
    add column if not exists embalagem varchar(2),
    add column if not exists tipo_unidade_medida char(1);

-- The pre-authorisation margin of a company's card orders, in percent.
alter table nuvra_ven.parametros
    add column if not exists perc_pre_autorizacao numeric(7,4);

-- OPERACAO: 'A' pre-authorisation, 'C' cancellation, 'P' pre-authorisation query, 'F' invoicing
-- query, 'V' capture. STATUS: payment status 1 to 8. VALOR in currency units.
create sequence if not exists nuvra_ven.sq_historico_transacao_cartao start with 1000000000;
create table if not exists nuvra_ven.historico_transacao_cartao (
    id_historico_transacao_cartao  numeric primary key
        default nextval('nuvra_ven.sq_historico_transacao_cartao')
);
alter table nuvra_ven.historico_transacao_cartao
    add column if not exists sequencial_pedido numeric,
    add column if not exists operacao char(1),
    add column if not exists data timestamp(0),
    add column if not exists data_evento timestamp(0),
    add column if not exists vigencia_autorizacao timestamp(0),
    add column if not exists valor numeric(15,2),
    add column if not exists status numeric(2),
    add column if not exists link_preautorizacao varchar(1000),
    add column if not exists bandeira varchar(30),
    add column if not exists codigo_autorizacao varchar(30);
create index if not exists ix_historico_transacao_cartao_pedido
    on nuvra_ven.historico_transacao_cartao (sequencial_pedido);

-- Payment links waiting to be sent to the customer.
create sequence if not exists nuvra_ven.sq_notificacao_link_pgto start with 1000000000;
create table if not exists nuvra_ven.notificacao_link_pgto (
    id_notificacao_link_pgto  numeric primary key default nextval('nuvra_ven.sq_notificacao_link_pgto'),
    sequencial_pedido         numeric not null,
    data                      timestamp(0) not null default localtimestamp(0),
    enviada                   numeric(1) default 0
);
create index if not exists ix_notificacao_link_pgto_pedido
    on nuvra_ven.notificacao_link_pgto (sequencial_pedido);

------------------------------------------------------------------------------------------------------
-- Package routines the payment link calls (stand-ins: see README.md)
------------------------------------------------------------------------------------------------------

-- PKG_PEDIDO.ATUALIZA_PERC_PRE_AUTORIZACAO: the order takes its company's current margin.
create or replace function nuvra_ven.pkg_pedido__atualiza_perc_pre_autorizacao(p_sequencial_pedido numeric)
    returns void
    language sql volatile
as $$
    update nuvra_ven.pedido p
       set perc_pre_autorizacao = coalesce((select m.perc_pre_autorizacao
                                              from nuvra_ven.parametros m
                                             where m.codigo_empresa = p.codigo_empresa), 0)
     where p.sequencial_pedido = p_sequencial_pedido;
$$;

-- PKG_PEDIDO.BUSCA_VALOR_PRE_AUTORIZACAO: the amount to pre-authorise on the card: the items'
-- value (the weight once weighed, else the quantity, times the unit price) plus the order's margin.
-- Null for an order without items.
create or replace function nuvra_ven.pkg_pedido__busca_valor_pre_autorizacao(p_sequencial_pedido numeric)
    returns numeric
    language sql stable
as $$
    select round(sum(round(coalesce(nullif(i.quantidade_peso, 0), i.quantidade) * i.valor_unitario, 2))
                 * (1 + coalesce(max(p.perc_pre_autorizacao), 0) / 100), 2)
      from nuvra_ven.pedido p
      join nuvra_ven.item_pedido i on i.sequencial_pedido = p.sequencial_pedido
     where p.sequencial_pedido = p_sequencial_pedido;
$$;

-- PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO: queues the notice that sends the link to the customer.
create or replace function nuvra_ven.pkg_pedido__inserir_notificacao_link_pgto(p_sequencial_pedido numeric)
    returns void
    language sql volatile
as $$
    insert into nuvra_ven.notificacao_link_pgto (sequencial_pedido) values (p_sequencial_pedido);
$$;

-- PKG_RPL: while the replication mode is on, the session's writes are the replication of an
-- outside event. Session state, like the package's.
create or replace function nuvra.pkg_rpl__enable_replication_mode() returns void
    language sql volatile
as $$ select set_config('nuvra.replication_mode', '1', false) $$;

create or replace function nuvra.pkg_rpl__disable_replication_mode() returns void
    language sql volatile
as $$ select set_config('nuvra.replication_mode', '0', false) $$;
