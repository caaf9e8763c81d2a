/* outer /* inner */ ; drop table t; */ select 1;
insert into t values (E'it\'s', e'\\', U&'d\0061t');
select E'a'
  -- c
 'b\';';
create function f() returns int as $body$ begin; return 1; end $body$ language plpgsql;
select $$it's;$$, $a$ $$; $a$, a$b$, $1;
select 1 as [/*]; insert into t values (1); select 2 as [*/], `a;b`, [c]];
/* a
GO
/* b */
GO
*/
select 2
