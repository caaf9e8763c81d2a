create procedure p as
begin
  select '\' -- tail
end
GO
exec p
