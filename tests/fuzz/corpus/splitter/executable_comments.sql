select 1 /*!99999 it's */ as a; select 2 /*M!100000 ';' */;
/*+ don't */ select 'D:\' # x
-- it's
/*!40101 SET @a = '*/;' */;
