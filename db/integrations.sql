-- Payment links and registry lookups: the e-document manager settings, the registry reply cache,
-- cities and postal codes, customer occurrences and block history, loads and the registry letters of
-- the orders. Every statement can run again without harm. Tables and columns that other parts of the
-- module also need are created "if not exists", each column added on its own, so whichever file
-- creates them first, the other only completes them.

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
