// placeholder: implemented by its module
