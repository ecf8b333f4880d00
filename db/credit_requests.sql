-- Credit-limit change requests: the request rows the order window and the request list file, list,
-- change and delete (their evaluation and approval columns are the credit analysis's), and the demo's
-- switch that lets one company's users request. Runs after the order files; safe to run again.

-- SITUACAO: 'P' pending, 'E' under evaluation, 'A' approved, 'C' refused. ORIGEM: 'MA' manual, 'TE'
-- telemarketing, 'EN' new entity, 'ES' entity request, 'PD' desktop order, 'PW' web order, 'FC'
-- customer profile. No foreign key to the customer, as the order tables, so the demo generator can
-- empty the customers.
create sequence if not exists nuvra_fin.sq_limite_solicitacao start with 1000000000;
create table if not exists nuvra_fin.limite_solicitacao (
    id_limite_solicitacao        numeric primary key
        default nextval('nuvra_fin.sq_limite_solicitacao'),
    codigo_cliente               numeric not null,
    data                         timestamp(0) not null default localtimestamp(0),
    usuario                      varchar(30) not null,
    valor_solicitado             numeric(15,2),
    motivo                       varchar(128),
    situacao                     char(1) not null default 'P',
    data_situacao                timestamp(0) default localtimestamp(0),
    origem                       char(2),
    valor_anterior               numeric(15,2),
    valor_aprovado               numeric(15,2),
    valor_recomendado            numeric(15,2),
    observacao                   varchar(4000),
    sequencial_situacao_cliente  numeric,
    situacao_aprovada            numeric,
    data_aprovacao               timestamp(0),
    usuario_aprovacao            varchar(30)
);
create index if not exists ix_limite_solicitacao_data on nuvra_fin.limite_solicitacao (data);
create index if not exists ix_limite_solicitacao_cliente
    on nuvra_fin.limite_solicitacao (codigo_cliente, data);

-- An approved request keeps the reason and value it was approved with: changing them is refused
-- whoever asks, also when the approval arrived while the request was open in a window.
create or replace function nuvra_fin.tg_limite_solicitacao_aprovada() returns trigger
    language plpgsql
as $$
begin
    if old.situacao = 'A' and (new.motivo is distinct from old.motivo
                               or new.valor_solicitado is distinct from old.valor_solicitado) then
        raise exception 'Esta solicitação já foi aprovada e não pode ser alterada.'
            using errcode = 'P0001';
    end if;
    return new;
end
$$;
drop trigger if exists tg_limite_solicitacao_aprovada on nuvra_fin.limite_solicitacao;
create trigger tg_limite_solicitacao_aprovada
    before update of motivo, valor_solicitado on nuvra_fin.limite_solicitacao
    for each row execute function nuvra_fin.tg_limite_solicitacao_aprovada();

-- The demo: credit analysis on for company 1, and VENDAS may request credit. Called by the
-- generator after the orders.
create or replace function nuvra_demo.completa_solicitacoes_credito() returns void
    language plpgsql
    set search_path = nuvra_demo, pg_catalog, pg_temp
as $$
begin
    update nuvra_ven.parametros set ativar_controle_anali_credito = 1 where codigo_empresa = 1;
    insert into nuvra_ven.permissao_analise_credito (username, solicitar_credito)
    values ('VENDAS', 1)
    on conflict (username) do update set solicitar_credito = 1;
end
$$;
