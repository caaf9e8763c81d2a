insert into t values ('it''s; ok', "x;y")
-- c;
/* GO ; */ select N'a'
go
