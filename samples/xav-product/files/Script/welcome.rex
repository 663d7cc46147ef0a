say 'Welcome'
