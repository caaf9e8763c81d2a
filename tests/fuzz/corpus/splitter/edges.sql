select 'line1
line2; z' :>> @file=a.csv;select 2;;x
  GO  
select a.b, (c) := 1 // x
/* unclosed