-- The sample shop database shipped with the workbench, built into sample.db at build time.
-- Rows are generated, so the script stays small while the tables are big enough to browse.
PRAGMA foreign_keys = ON;
BEGIN;

CREATE TABLE customers (
    customer_id INTEGER PRIMARY KEY,
    name        VARCHAR(100) NOT NULL,
    email       VARCHAR(100) UNIQUE,
    city        VARCHAR(100),
    country     VARCHAR(2) NOT NULL DEFAULT 'DE',
    created_at  DATE NOT NULL
);

CREATE TABLE categories (
    category_id INTEGER PRIMARY KEY,
    name        VARCHAR(100) NOT NULL UNIQUE
);

CREATE TABLE products (
    product_id  INTEGER PRIMARY KEY,
    category_id INTEGER NOT NULL REFERENCES categories(category_id),
    name        VARCHAR(100) NOT NULL,
    price       NUMERIC(10, 2) NOT NULL CHECK (price >= 0),
    in_stock    INTEGER NOT NULL DEFAULT 0,
    description TEXT
);

CREATE TABLE orders (
    order_id    INTEGER PRIMARY KEY,
    customer_id INTEGER NOT NULL REFERENCES customers(customer_id),
    ordered_at  DATETIME NOT NULL,
    shipped_at  DATETIME,
    status      VARCHAR(10) NOT NULL CHECK (status IN ('open', 'shipped', 'cancelled'))
);

CREATE TABLE order_lines (
    order_id   INTEGER NOT NULL REFERENCES orders(order_id) ON DELETE CASCADE,
    line_no    INTEGER NOT NULL,
    product_id INTEGER NOT NULL REFERENCES products(product_id),
    quantity   INTEGER NOT NULL CHECK (quantity > 0),
    unit_price NUMERIC(10, 2) NOT NULL,
    PRIMARY KEY (order_id, line_no)
);

INSERT INTO categories (category_id, name) VALUES
    (1, 'Books'), (2, 'Coffee & Tea'), (3, 'Garden'), (4, 'Kitchen'), (5, 'Stationery');

-- 300 customers; a few hand-written ones with names outside ASCII and missing details.
INSERT INTO customers (customer_id, name, email, city, country, created_at) VALUES
    (1, 'Jürgen Grüße', 'juergen@example.org', 'München', 'DE', '2021-01-04'),
    (2, 'Zoë Ångström', 'zoe@example.org', 'Göteborg', 'SE', '2021-02-11'),
    (3, 'François Lefèvre', NULL, 'Besançon', 'FR', '2021-03-19'),
    (4, 'Łukasz Żółć', 'lukasz@example.org', NULL, 'PL', '2021-04-02'),
    (5, 'Μαρία Παπαδοπούλου', 'maria@example.org', 'Θεσσαλονίκη', 'GR', '2021-05-23');
WITH RECURSIVE n(i) AS (SELECT 6 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
INSERT INTO customers (customer_id, name, email, city, country, created_at)
SELECT i,
       (SELECT v FROM (SELECT 0 k, 'Anna' v UNION ALL SELECT 1, 'Bernd' UNION ALL SELECT 2, 'Clara'
                       UNION ALL SELECT 3, 'David' UNION ALL SELECT 4, 'Emma' UNION ALL SELECT 5, 'Felix'
                       UNION ALL SELECT 6, 'Greta') WHERE k = i % 7)
       || ' ' ||
       (SELECT v FROM (SELECT 0 k, 'Müller' v UNION ALL SELECT 1, 'Schmidt' UNION ALL SELECT 2, 'Weber'
                       UNION ALL SELECT 3, 'Fischer' UNION ALL SELECT 4, 'Köhler') WHERE k = i % 5)
       || ' ' || i,
       CASE WHEN i % 11 = 0 THEN NULL ELSE 'customer' || i || '@example.com' END,
       CASE WHEN i % 13 = 0 THEN NULL
            ELSE (SELECT v FROM (SELECT 0 k, 'Berlin' v UNION ALL SELECT 1, 'Köln' UNION ALL SELECT 2, 'Hamburg'
                                 UNION ALL SELECT 3, 'Düsseldorf' UNION ALL SELECT 4, 'Leipzig'
                                 UNION ALL SELECT 5, 'Wien') WHERE k = i % 6) END,
       CASE WHEN i % 6 = 5 THEN 'AT' ELSE 'DE' END,
       date('2021-01-01', '+' || (i * 2) || ' days')
FROM n;

-- 100 products over the five categories.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)
INSERT INTO products (product_id, category_id, name, price, in_stock, description)
SELECT i,
       1 + i % 5,
       (SELECT v FROM (SELECT 0 k, 'Book' v UNION ALL SELECT 1, 'Coffee blend' UNION ALL SELECT 2, 'Flower pot'
                       UNION ALL SELECT 3, 'Knife' UNION ALL SELECT 4, 'Notebook') WHERE k = i % 5)
       || ' No. ' || i,
       round(2.5 + (i * 37 % 400) / 4.0, 2),
       i * 7 % 60,
       CASE WHEN i % 4 = 0 THEN NULL ELSE 'Item ' || i || ' of our range' END
FROM n;
UPDATE products SET name = 'Grüße aus Köln (Postkarten)', description = 'Zwölf Karten, hübsch verpackt' WHERE product_id = 5;

-- 1000 orders, the newest still open, a few cancelled.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
INSERT INTO orders (order_id, customer_id, ordered_at, shipped_at, status)
SELECT i,
       1 + (i * 17) % 300,
       datetime('2022-01-01 09:00:00', '+' || (i * 13) || ' hours'),
       CASE WHEN i > 950 OR i % 41 = 0 THEN NULL
            ELSE datetime('2022-01-01 09:00:00', '+' || (i * 13 + 30 + i % 48) || ' hours') END,
       CASE WHEN i % 41 = 0 THEN 'cancelled' WHEN i > 950 THEN 'open' ELSE 'shipped' END
FROM n;

-- One to four lines per order.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000)
INSERT INTO order_lines (order_id, line_no, product_id, quantity, unit_price)
SELECT o, l, p, 1 + i % 5, (SELECT price FROM products WHERE product_id = p)
FROM (SELECT i, 1 + (i - 1) / 4 AS o, 1 + (i - 1) % 4 AS l, 1 + (i * 29) % 100 AS p FROM n)
WHERE l <= 1 + (o * 7) % 4;

CREATE INDEX idx_orders_customer ON orders(customer_id);
CREATE INDEX idx_orders_ordered_at ON orders(ordered_at);
CREATE INDEX idx_order_lines_product ON order_lines(product_id);
CREATE INDEX idx_products_category ON products(category_id);

CREATE VIEW order_totals AS
SELECT o.order_id,
       c.name AS customer,
       o.ordered_at,
       o.status,
       count(l.line_no) AS lines,
       round(sum(l.quantity * l.unit_price), 2) AS total
FROM orders o
JOIN customers c ON c.customer_id = o.customer_id
JOIN order_lines l ON l.order_id = o.order_id
GROUP BY o.order_id, c.name, o.ordered_at, o.status;

COMMIT;
